#include <gtest/gtest.h>

#include <string>

#include "keyboard/keyboard.h"
#include "palette/palette.h"
#include "platform/console.h"
#include "platform/hardware.h"
#include "tests/pc/event_log.h"
#include "tests/support/run.h"

namespace {

using pc::Machine;

void wait_frames(int n) {
  for (int i = 0; i < n; ++i) wait_vertical_retrace();
}

int keystrokes_waiting() {
  return (peek_word(0x40, 0x1C) - peek_word(0x40, 0x1A) + 32) % 32 / 2;
}

TEST(KeyboardHook, AKeystrokeWaitingAtInstallGoesAtTheNextInterrupt) {
  test_run::run("at 1 tap A  at 10 press B", [] {
    wait_frames(5);
    EXPECT_EQ(keystrokes_waiting(), 1);
    install_keyboard_hook();
    wait_frames(2);
    EXPECT_EQ(keystrokes_waiting(), 1);  // nothing came in yet
    wait_frames(10);
    EXPECT_EQ(keystrokes_waiting(), 0);
    remove_keyboard_hook();
  });
}

TEST(KeyboardHook, TheBiosSeesEveryKeyStruckAloneAndCombinationsDoNothing) {
  testing_pc::EventLog log;
  test_run::run(
      "at 1 press LCtrl wait 2 tap C  wait 2 press LAlt wait 2 tap Delete "
      "wait 2 tap Break  wait 2 release LAlt release LCtrl",
      [] {
        install_keyboard_hook();
        wait_frames(20);
        EXPECT_EQ(keystrokes_waiting(), 0);
        remove_keyboard_hook();
      });
  EXPECT_EQ(log.breaks, 0);
  int keys = 0;
  for (const auto& e : log.bios_keys) {
    if ((e.scan & 0x7F) == 0x1D || (e.scan & 0x7F) == 0x38 || e.scan == 0xE0) continue;
    ++keys;
    EXPECT_EQ(e.status1, 0) << "scan " << int(e.scan);
    EXPECT_EQ(e.status2, 0) << "scan " << int(e.scan);
  }
  EXPECT_GE(keys, 6);  // C, Delete, Break: make and break each
}

// What the handler the hook calls saw, one entry per call.
struct PreviousHandlerCall {
  uint16_t status;    // both keyboard status bytes
  bool in_service;    // the interrupt controller not yet acknowledged
  bool buffer_empty;  // head == tail
  uint16_t head;
};
std::vector<PreviousHandlerCall> previous_calls;
// The previous handler's calls and the ends of interrupt, in the order they came.
std::vector<std::string> hook_steps;

// Notes each end of interrupt with the keystrokes waiting at that moment.
class EndOfInterruptLog : public pc::EventRecorder {
 public:
  EndOfInterruptLog() { install(this); }
  ~EndOfInterruptLog() override { install(nullptr); }
  EndOfInterruptLog(const EndOfInterruptLog&) = delete;
  EndOfInterruptLog& operator=(const EndOfInterruptLog&) = delete;
  void end_of_interrupt() override {
    const uint8_t* bda = Machine::get().bios_data();
    const int head = bda[0x1A] | bda[0x1B] << 8, tail = bda[0x1C] | bda[0x1D] << 8;
    hook_steps.push_back("end of interrupt, " + std::to_string((tail - head + 32) % 32 / 2) +
                         " waiting");
  }
};

// Stands in for the BIOS under the hook: records, stores a keystroke, sets a
// status bit, and acknowledges nothing.
void recording_previous_handler() {
  out_byte(0x20, 0x0B);  // read the in-service register next
  const bool in_service = (in_byte(0x20) & 0x02) != 0;
  const uint16_t head = peek_word(0x40, 0x1A);
  const uint16_t tail = peek_word(0x40, 0x1C);
  previous_calls.push_back({peek_word(0x40, 0x17), in_service, head == tail, head});
  hook_steps.emplace_back("previous handler");
  poke_word(0x40, 0x1C, static_cast<uint16_t>(tail + 2 == 0x3E ? 0x1E : tail + 2));
  poke_word(0x40, 0x17, 0x0042);  // Right Shift and Caps Lock, as a BIOS might leave them
}

// Clear the status, call the previous handler, then acknowledge and empty
// the buffer: the previous handler must see the clear status and the
// interrupt still in service, and what it stored must be gone afterwards.
TEST(KeyboardHook, RunsInOrderAndSendsItsOwnEndOfInterrupt) {
  previous_calls.clear();
  hook_steps.clear();
  EndOfInterruptLog eoi_log;
  std::vector<uint16_t> status_after, waiting_after;
  std::vector<bool> in_service_after;
  test_run::run("at 2 tap A", [&] {
    set_vector(9, code_address(recording_previous_handler));
    poke_word(0x40, 0x17, 0x0300);
    install_keyboard_hook();
    // Each byte's interrupt comes in while the port is polled; look after each.
    for (size_t seen = 0; seen < 2 && Machine::get().frame() < 12;) {
      (void)read_scan_code();
      if (previous_calls.size() > seen) {
        ++seen;
        status_after.push_back(peek_word(0x40, 0x17));
        waiting_after.push_back(static_cast<uint16_t>(keystrokes_waiting()));
        out_byte(0x20, 0x0B);
        in_service_after.push_back((in_byte(0x20) & 0x02) != 0);
      }
    }
    wait_frames(6);
    remove_keyboard_hook();
  });
  ASSERT_EQ(previous_calls.size(), 2u);  // the second byte came: the first was acknowledged
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("byte " + std::to_string(i + 1));
    EXPECT_EQ(previous_calls[i].status, 0);     // cleared before the call
    EXPECT_TRUE(previous_calls[i].in_service);  // acknowledged only after it
    EXPECT_TRUE(previous_calls[i].buffer_empty);
    EXPECT_EQ(status_after[i], 0x0042);  // nothing clears it after the call
    EXPECT_EQ(waiting_after[i], 0);      // emptied after the call
    EXPECT_FALSE(in_service_after[i]);
  }
  // The acknowledgement comes after the previous handler and before the
  // keystroke it stored is taken out.
  EXPECT_EQ(hook_steps,
            (std::vector<std::string>{"previous handler", "end of interrupt, 1 waiting",
                                      "previous handler", "end of interrupt, 1 waiting"}));
}

TEST(KeyboardHook, TheBiosAndTheHookEachAcknowledgeEveryByte) {
  testing_pc::EventLog log;
  test_run::run("at 2 tap A", [] {
    install_keyboard_hook();
    wait_frames(6);
    remove_keyboard_hook();
  });
  // The BIOS acknowledges too: one end of interrupt from each per byte.
  EXPECT_EQ(log.irqs, 2);
  EXPECT_EQ(log.eois, 4);
}

TEST(KeyboardHook, VectorNineIsPutBackExactly) {
  test_run::run([] {
    const FarPtr before = get_vector(9);
    install_keyboard_hook();
    EXPECT_EQ(old_keyboard_vector, before);
    EXPECT_EQ(get_vector(9), code_address(keyboard_hook));
    remove_keyboard_hook();
    EXPECT_EQ(get_vector(9), before);
  });
}

struct WaitCase {
  const char* name;
  const char* keys;
  int64_t returns_at;  // frame
};
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class WaitKeyPress : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitKeyPress, ReturnsOnTheFirstMakeCodeInThePort) {
  const WaitCase& c = GetParam();
  int64_t returned = -1;
  test_run::run(c.keys, [&] {
    install_keyboard_hook();
    wait_frames(10);
    wait_key_press();
    returned = Machine::get().frame();
    remove_keyboard_hook();
  });
  EXPECT_EQ(returned, c.returns_at);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, WaitKeyPress,
    testing::Values(WaitCase{"held_since_before", "at 2 press Down  at 40 release Down", 10},
                    WaitCase{"tapped_before_does_not_count", "at 2 tap A  at 20 press B", 20},
                    WaitCase{"shift_counts", "at 2 tap A  at 15 press LShift", 15},
                    WaitCase{"lock_keys_count", "at 2 tap A  at 16 tap CapsLock", 16},
                    WaitCase{"prefix_alone_does_not", "at 12 byte E0  at 18 byte 1C", 18},
                    WaitCase{"error_byte_does_not", "at 12 byte 00  at 18 byte 1C", 18},
                    WaitCase{"lowest_make_code_does", "at 12 byte 00  at 18 byte 01", 18}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
