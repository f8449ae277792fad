/*
 * Drives an InterruptController by itself, with no machine around it. Each case runs its steps on
 * a fresh controller, then checks two things: the line next() offers and the byte port 20h reads
 * back. A Take step both asks and acknowledges, as a processor would, so the order of a case's
 * steps is the whole history that decides its result.
 */
#include "pc/interrupt_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::InterruptController;

// One step against the controller: raise a line, take the next, or write a port.
struct Step {
  enum Kind { Request, Take, Out } kind;
  int value;  // the line, or the byte written
  // Left out, an Out step writes the command port, where 20h is the end of interrupt; mask writes
  // name MASK.
  uint16_t port = InterruptController::COMMAND_PORT;
};

struct PicCase {
  const char* name;
  std::vector<Step> steps;
  // -1 where no line may be taken.
  int next;            // what the processor would take after the steps
  uint8_t in_service;  // port 20h after the steps
};
void PrintTo(const PicCase& c, std::ostream* os) {
  *os << c.name;
}

class Pic : public testing::TestWithParam<PicCase> {};

TEST_P(Pic, TakesTheLinesItShould) {
  const PicCase& c = GetParam();
  InterruptController pic;
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case Step::Request:
        pic.request(s.value);
        break;
      case Step::Take:
        // Fatal, since acknowledging a line that was not on offer would make the later steps
        // meaningless.
        ASSERT_EQ(pic.next(), s.value);
        pic.acknowledge(s.value);
        break;
      case Step::Out:
        pic.out(s.port, static_cast<uint8_t>(s.value));
        break;
    }
  }
  EXPECT_EQ(pic.next(), c.next);
  EXPECT_EQ(pic.in(InterruptController::COMMAND_PORT), c.in_service);
}

constexpr uint16_t MASK = InterruptController::MASK_PORT;

INSTANTIATE_TEST_SUITE_P(
    InterruptController, Pic,
    testing::Values(
        PicCase{"nothing_requested", {}, -1, 0x00},
        PicCase{"a_request_is_taken", {{Step::Request, 1}}, 1, 0x00},
        PicCase{"in_service_blocks_its_own_line",
                {{Step::Request, 1}, {Step::Take, 1}, {Step::Request, 1}},
                -1,
                0x02},
        PicCase{"in_service_blocks_lower_priorities",
                {{Step::Request, 1}, {Step::Take, 1}, {Step::Request, 4}},
                -1,
                0x02},
        PicCase{"a_higher_priority_goes_first", {{Step::Request, 4}, {Step::Request, 1}}, 1, 0x00},
        PicCase{"a_higher_priority_interrupts",
                {{Step::Request, 4}, {Step::Take, 4}, {Step::Request, 0}},
                0,
                0x10},
        PicCase{"eoi_frees_the_line",
                {{Step::Request, 1}, {Step::Take, 1}, {Step::Request, 1}, {Step::Out, 0x20}},
                1,
                0x00},
        PicCase{"eoi_frees_the_highest_priority_only",
                {{Step::Request, 4},
                 {Step::Take, 4},
                 {Step::Request, 1},
                 {Step::Take, 1},
                 {Step::Out, 0x20}},
                -1,
                0x10},
        PicCase{"other_commands_are_not_an_eoi",
                {{Step::Request, 1}, {Step::Take, 1}, {Step::Out, 0x0B}},
                -1,
                0x02},
        PicCase{"a_masked_line_waits", {{Step::Out, 0x02, MASK}, {Step::Request, 1}}, -1, 0x00},
        PicCase{"unmasking_lets_it_through",
                {{Step::Out, 0x02, MASK}, {Step::Request, 1}, {Step::Out, 0x00, MASK}},
                1,
                0x00},
        PicCase{"a_mask_write_is_not_an_eoi",
                {{Step::Request, 1}, {Step::Take, 1}, {Step::Out, 0x20, MASK}},
                -1,
                0x02}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InterruptController, TheMaskReadsBack) {
  InterruptController pic;
  pic.out(InterruptController::MASK_PORT, 0xB8);
  EXPECT_EQ(pic.in(InterruptController::MASK_PORT), 0xB8);
}

}  // namespace
