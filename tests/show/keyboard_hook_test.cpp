/*
 * Runs small programs on a headless PC while a script feeds in keys at given frames, and checks
 * what the keyboard hook does to the BIOS buffer, the interrupt vector and the wait for a key. The
 * programs install the hook, let frames pass so the scripted keys arrive, and remove the hook
 * before they return. Script times and frame waits must therefore be changed together.
 */
#include <gtest/gtest.h>

#include <string>

#include "show_support.h"
#include "tests/pc/event_log.h"

namespace {

using pc::Machine;
using show_test::script;

void wait_frames(int n) {
  for (int i = 0; i < n; ++i) wait_vertical_retrace();
}

int keystrokes_waiting() {
  // The buffer is a ring of 32 bytes, two per keystroke, so adding 32 before the remainder handles
  // a tail that has wrapped below the head: head 0x3C and tail 0x1E give (-30 + 32) % 32 / 2 = 1.
  return (peek_word(0x40, 0x1C) - peek_word(0x40, 0x1A) + 32) % 32 / 2;
}

TEST(KeyboardHook, AKeystrokeWaitingAtInstallGoesAtTheNextInterrupt) {
  const auto r = pc::run_headless(script("at 1 tap A  at 10 press B"), [] {
    wait_frames(5);
    EXPECT_EQ(keystrokes_waiting(), 1);
    install_keyboard_hook();
    wait_frames(2);
    EXPECT_EQ(keystrokes_waiting(), 1);  // nothing came in yet
    // Carries the program from about frame 7 to 17, past the press of B at 10 whose interrupt
    // empties the buffer.
    wait_frames(10);
    EXPECT_EQ(keystrokes_waiting(), 0);
    remove_keyboard_hook();
  });
  EXPECT_EQ(r.result.outcome, Machine::Outcome::Returned) << r.result.message;
}

TEST(KeyboardHook, TheBiosSeesEveryKeyStruckAloneAndCombinationsDoNothing) {
  testing_pc::EventLog log;
  const auto r =
      pc::run_headless(script("at 1 press LCtrl wait 2 tap C  wait 2 press LAlt wait 2 tap Delete "
                              "wait 2 tap Break  wait 2 release LAlt release LCtrl"),
                       [] {
                         install_keyboard_hook();
                         wait_frames(20);
                         EXPECT_EQ(keystrokes_waiting(), 0);
                         remove_keyboard_hook();
                       });
  EXPECT_EQ(r.result.outcome, Machine::Outcome::Returned) << r.result.message;
  EXPECT_EQ(log.breaks, 0);
  int keys = 0;
  for (const auto& e : log.bios_keys) {
    // Masking bit 7 folds make and break together, so 0x9D is skipped like 0x1D; the modifiers and
    // the E0 prefix must not count as struck keys.
    if ((e.scan & 0x7F) == 0x1D || (e.scan & 0x7F) == 0x38 || e.scan == 0xE0) continue;
    ++keys;
    EXPECT_EQ(e.status1, 0) << "scan " << int(e.scan);
    EXPECT_EQ(e.status2, 0) << "scan " << int(e.scan);
  }
  EXPECT_GE(keys, 6);  // C, Delete, Break: make and break each
}

TEST(KeyboardHook, RunsInOrderAndSendsItsOwnEndOfInterrupt) {
  testing_pc::EventLog log;
  const auto r = pc::run_headless(script("at 2 tap A"), [] {
    install_keyboard_hook();
    wait_frames(6);
    remove_keyboard_hook();
  });
  ASSERT_EQ(r.result.outcome, Machine::Outcome::Returned) << r.result.message;
  // The BIOS acknowledges too: one end of interrupt from each per byte.
  EXPECT_EQ(log.irqs, 2);
  EXPECT_EQ(log.eois, 4);
}

TEST(KeyboardHook, VectorNineIsPutBackExactly) {
  pc::run_headless({}, [] {
    const FarPtr before = get_vector(9);
    install_keyboard_hook();
    EXPECT_EQ(old_keyboard_vector, before);
    // Without this check, an install that did nothing would still pass the final comparison.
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
  const auto r = pc::run_headless(script(c.keys), [&] {
    install_keyboard_hook();
    wait_frames(10);
    wait_key_press();
    returned = Machine::get().frame();
    remove_keyboard_hook();
  });
  ASSERT_EQ(r.result.outcome, Machine::Outcome::Returned) << r.result.message;
  EXPECT_EQ(returned, c.returns_at);
}

// The wait starts at frame 10. Down, still held, has its make code in the port and ends it at
// once, while a tap at 2 has left a break code, so the wait lasts until the next make code.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, WaitKeyPress,
    testing::Values(WaitCase{"held_since_before", "at 2 press Down  at 40 release Down", 10},
                    WaitCase{"tapped_before_does_not_count", "at 2 tap A  at 20 press B", 20},
                    WaitCase{"shift_counts", "at 2 tap A  at 15 press LShift", 15},
                    WaitCase{"lock_keys_count", "at 2 tap A  at 16 tap CapsLock", 16},
                    WaitCase{"prefix_alone_does_not", "at 12 byte E0  at 18 byte 1C", 18}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
