// What a front-end is handed when the PC boots: the machine itself, before
// the machine runs anything, and keys fed through it reach the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "platform/console.h"
#include "test_support.h"
#include "tests/support/run.h"

namespace {

constexpr pc::Key A{0x1E, false};

// Notes each call, and strikes A at frame 3 through what it was handed.
class Plugged : public pc::Frontend {
 public:
  void booting(pc::MachineView& machine) override {
    handed.push_back(&machine);
    calls += 'b';
  }
  void present(const pc::Frame& frame, bool) override {
    calls += 'p';
    if (frame.number != 3) return;
    pc::MachineView& m = *handed.back();
    m.keyboard().press(A, m.now());
    m.keyboard().release(A, m.now() + 50'000'000);
  }
  std::vector<pc::MachineView*> handed;
  std::string calls;
};

TEST(Boot, HandsTheFrontEndTheMachineBeforeItRunsAnything) {
  Plugged screen;
  pc::BootOptions options;
  options.frontend = &screen;
  pc::Machine& m = pc::Machine::boot(options);
  ASSERT_EQ(screen.handed.size(), 1u);
  EXPECT_EQ(screen.handed[0], &m);
  EXPECT_EQ(screen.calls, "b");
  test_run::expect_returned(m.run([] {
    while (read_scan_code() != (A.code | 0x80)) testing_pc::wait_retraces(1);
  }));
  EXPECT_GT(screen.calls.size(), 4u);
  EXPECT_EQ(screen.calls.find('b', 1), std::string::npos) << "handed over again while it ran";
  // A new boot, a new machine: the front-end is handed that one.
  pc::Machine& again = pc::Machine::boot(options);
  ASSERT_EQ(screen.handed.size(), 2u);
  EXPECT_EQ(screen.handed[1], &again);
}

}  // namespace
