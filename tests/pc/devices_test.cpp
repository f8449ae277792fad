// The devices on their own: which ports the bus gives each, and when a polled
// port can next change.
#include <gtest/gtest.h>

#include <vector>

#include "pc/interrupt_controller.h"
#include "pc/keyboard_controller.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "tests/support/run.h"

namespace {

using pc::Device;
using pc::KeyboardController;
using pc::Machine;

// A port read on the bus gives the device's answer, or FFh where there is none.
struct PortCase {
  uint16_t port;
  uint8_t value;
};

TEST(Bus, EachPortReachesItsDevice) {
  const std::vector<PortCase> cases = {
      {0x20, 0x00},   // interrupt controller: nothing in service
      {0x21, 0x00},   // its mask
      {0x60, 0x9C},   // keyboard data: the release of the Enter that started the program
      {0x64, 0x1C},   // keyboard status: nothing unread
      {0x3C7, 0x00},  // DAC state: writing
      {0x3D5, 0x00},  // CRTC data at index 0
      {0x1F, 0xFF},  {0x22, 0xFF},  {0x61, 0xFF},  {0x63, 0xFF},   {0x65, 0xFF},
      {0x3BF, 0xFF}, {0x3DB, 0xFF}, {0x400, 0xFF}, {0x8020, 0xFF},
  };
  std::vector<uint8_t> got;
  test_run::run([&] {
    for (const PortCase& c : cases) got.push_back(in_byte(c.port));
  });
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i], cases[i].value) << "port " << std::hex << cases[i].port;
  }
}

TEST(Bus, WritesReachTheirDeviceAndNoOther) {
  std::vector<uint8_t> got;
  test_run::run([&] {
    out_byte(0x21, 0xB8);   // the mask
    out_byte(0x3D4, 0x0E);  // CRTC index
    out_byte(0x421, 0x00);  // nothing there: the mask stays
    out_byte(0x3DB, 0x00);
    got = {in_byte(0x21), in_byte(0x3D4)};
    out_byte(0x21, 0x00);
  });
  EXPECT_EQ(got, (std::vector<uint8_t>{0xB8, 0x0E}));
}

// What the keyboard controller does with the keyboard's bytes, step by step.
struct ControllerStep {
  enum Kind { Press, Take, Read } kind;
  int64_t t;          // the key's time, or now for Take and Read
  uint16_t port = 0;  // for Read
  int expect = 0;     // Take: 1 if the byte was taken; Read: the byte
};

struct ControllerCase {
  const char* name;
  std::vector<ControllerStep> steps;
  int64_t now;  // then: the next byte and the next change of port 60h
  int64_t next_byte;
};
void PrintTo(const ControllerCase& c, std::ostream* os) {
  *os << c.name;
}

class Controller : public testing::TestWithParam<ControllerCase> {};

TEST_P(Controller, TakesTheKeyboardsBytesInTurn) {
  const ControllerCase& c = GetParam();
  pc::Keyboard keyboard;
  keyboard.set_typematic(false);
  KeyboardController controller(keyboard);
  for (const ControllerStep& s : c.steps) {
    switch (s.kind) {
      case ControllerStep::Press:
        keyboard.press({0x1E, false}, s.t);
        break;
      case ControllerStep::Take:
        EXPECT_EQ(controller.take_event(s.t), s.expect == 1) << "at " << s.t;
        break;
      case ControllerStep::Read:
        EXPECT_EQ(controller.in(s.port), s.expect) << "port " << s.port << " at " << s.t;
        break;
    }
  }
  EXPECT_EQ(controller.next_event(c.now), c.next_byte);
  EXPECT_EQ(controller.next_change(KeyboardController::DATA_PORT, c.now), c.next_byte);
}

using S = ControllerStep;
constexpr uint16_t DATA = KeyboardController::DATA_PORT;
constexpr uint16_t STATUS = KeyboardController::STATUS_PORT;
constexpr int64_t NONE = Device::UNTIL_INPUT;

INSTANTIATE_TEST_SUITE_P(
    KeyboardController, Controller,
    testing::Values(
        ControllerCase{"nothing_coming", {{S::Read, 0, STATUS, 0x1C}}, 5, NONE},
        ControllerCase{"a_byte_due_later", {{S::Press, 100}, {S::Take, 50, 0, 0}}, 50, 100},
        ControllerCase{"a_byte_due_earlier_comes_now", {{S::Press, 100}}, 150, 150},
        ControllerCase{"taken_when_due",
                       {{S::Press, 100},
                        {S::Take, 100, 0, 1},
                        {S::Read, 100, STATUS, 0x1D},
                        {S::Read, 100, DATA, 0x1E},
                        {S::Read, 100, STATUS, 0x1C}},
                       100,
                       NONE},
        // The next byte waits while the last is unread, and comes once it is.
        ControllerCase{
            "unread_holds_the_next_back",
            {{S::Press, 100}, {S::Press, 200}, {S::Take, 100, 0, 1}, {S::Take, 300, 0, 0}},
            300,
            NONE},
        ControllerCase{"read_lets_the_next_in",
                       {{S::Press, 100},
                        {S::Press, 200},
                        {S::Take, 100, 0, 1},
                        {S::Read, 150, DATA, 0x1E},
                        {S::Take, 150, 0, 0}},
                       150,
                       200}));

TEST(Vga, OnlyTheInputStatusChangesOnItsOwn) {
  Machine& m = Machine::boot({});
  const int64_t now = m.now();
  const Device& vga = m.vga();
  const int64_t edge = vga.next_change(pc::Vga::INPUT_STATUS_PORT, now);
  EXPECT_GT(edge, now);
  // Where the retrace starts or ends: the status read just before and at it differ.
  EXPECT_TRUE(edge == pc::frame_start_ns(m.frame() + 1) ||
              edge == pc::frame_start_ns(m.frame()) + pc::RETRACE_NS);
  for (uint16_t port : {pc::Vga::DAC_DATA_PORT, pc::Vga::CRTC_DATA_PORT, pc::Vga::DAC_MASK_PORT}) {
    EXPECT_EQ(vga.next_change(port, now), now) << "port " << port;
  }
}

// A device that cannot tell when a port's answer changes (the interrupt
// controller's) is read as often as the program reads it: neither a wait for
// a key, which would end the run here with no script, nor a skip ahead.
TEST(Bus, APollOfAPortNoOneCanTellIsReadAsItIs) {
  // Each read costs 1 us of the machine's time, and no more.
  constexpr int kReads = 100;
  int64_t from = 0, to = 0;
  test_run::run([&] {
    from = Machine::get().now();
    for (int i = 0; i < kReads; ++i) in_byte(pc::InterruptController::MASK_PORT);
    to = Machine::get().now();
  });
  EXPECT_EQ(to - from, kReads * 1'000);
  pc::InterruptController pic;
  EXPECT_EQ(static_cast<const Device&>(pic).next_change(pc::InterruptController::MASK_PORT, 777),
            777);
}

}  // namespace

// The retrace at the start of each frame, as the input status and the
// machine's loop see it: in it or not, and its next edge.
struct RetraceCase {
  const char* name;
  int64_t frame;
  int64_t offset;  // ns after the frame's start
  bool in_retrace;
  int64_t next_edge_frame;  // the edge: that frame's start, plus RETRACE_NS if in_retrace
};
void PrintTo(const RetraceCase& c, std::ostream* os) {
  *os << c.name;
}

class Retrace : public testing::TestWithParam<RetraceCase> {};

TEST_P(Retrace, StartsEachFrameForTwoScanLines) {
  const RetraceCase& c = GetParam();
  const int64_t t = pc::frame_start_ns(c.frame) + c.offset;
  EXPECT_EQ(pc::in_retrace(t), c.in_retrace);
  const int64_t start = pc::frame_start_ns(c.next_edge_frame);
  EXPECT_EQ(pc::next_retrace_edge(t), c.in_retrace ? start + 63'555 : start);
}

INSTANTIATE_TEST_SUITE_P(Vga, Retrace,
                         testing::Values(RetraceCase{"at_the_start", 7, 0, true, 7},
                                         RetraceCase{"its_last_ns", 7, 63'554, true, 7},
                                         RetraceCase{"just_after", 7, 63'555, false, 8},
                                         RetraceCase{"just_before_the_next", 7, 14'268'184, false,
                                                     8},
                                         RetraceCase{"frame_zero", 0, 1, true, 0}));
