/*
 * Follows keystrokes through three layers. With a handler of its own in vector 9, it records the
 * bytes the interrupt delivers; with the BIOS's handler left in place, it reads the keystroke
 * buffer and shift status out of segment 40h; and it drives pc::Keyboard alone, with explicit
 * times in nanoseconds, to check the order and repeat of its bytes. The first kind shares two
 * globals with the handler, which each test sets before its run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_log.h"
#include "platform/console.h"
#include "test_support.h"
#include "tests/support/run.h"

namespace {

using pc::Machine;
using testing_pc::wait_retraces;

// What a handler of our own in vector 9 saw.
struct Seen {
  uint8_t byte;
  bool interrupts_enabled;
};
// Global because the handler is installed by its address and takes no arguments; cleared before
// each run that uses it.
std::vector<Seen> seen;
// While false, the handler leaves its line in service, so the controller holds back the next
// keyboard interrupt.
bool send_eoi = true;

void recording_handler() {
  // The byte is read before the end of interrupt goes out: until port 60h is read, the keyboard's
  // next byte is held back.
  seen.push_back({in_byte(0x60), Machine::get().interrupts_enabled()});
  if (send_eoi) out_byte(0x20, 0x20);
}

TEST(KeyboardInterrupt, EachByteRunsVectorNineWithInterruptsOff) {
  seen.clear();
  send_eoi = true;
  std::vector<uint8_t> port;
  test_run::run("at 2 tap Up  at 5 tap A", [&] {
    set_vector(9, code_address(recording_handler));
    // Port 60h starts out holding 9Ch, the Enter that started the program, so the loop can end
    // only on the release of A.
    while (read_scan_code() != 0x9E) {
    }
    wait_retraces(3);
    port.push_back(read_scan_code());
    port.push_back(read_scan_code());
  });
  std::vector<uint8_t> bytes;
  for (const Seen& s : seen) {
    bytes.push_back(s.byte);
    EXPECT_FALSE(s.interrupts_enabled);
  }
  // A release is the make code with bit 7 set (48h gives C8h, 1Eh gives 9Eh), and the grey Up puts
  // E0h before both. Each byte, prefix included, costs an interrupt of its own: six for two taps.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8, 0x1E, 0x9E}));
  EXPECT_EQ(port, (std::vector<uint8_t>{0x9E, 0x9E}));  // the last byte stays
}

TEST(KeyboardInterrupt, NoFurtherInterruptUntilTheEndOfInterrupt) {
  seen.clear();
  send_eoi = false;
  test_run::run("at 2 tap A", [&] {
    set_vector(9, code_address(recording_handler));
    wait_retraces(6);
  });
  // Put back so that the handler acknowledges again for whatever uses it next.
  send_eoi = true;
  EXPECT_EQ(seen.size(), 1u);
}

struct BiosCase {
  const char* name;
  const char* keys;
  // The scan code is in the high byte and the character in the low one: 1E61h is key 1Eh giving
  // 'a'.
  std::vector<uint16_t> buffer;  // keystrokes stored, oldest first
  // The byte at 40:17h: 01h right Shift, 02h left Shift, 04h Ctrl, 08h Alt, 20h Num Lock, 40h Caps
  // Lock.
  uint8_t status1;
};
void PrintTo(const BiosCase& c, std::ostream* os) {
  *os << c.name;
}

class BiosKeyboard : public testing::TestWithParam<BiosCase> {};

TEST_P(BiosKeyboard, StoresKeystrokesAndKeepsTheStatusBytes) {
  const BiosCase& c = GetParam();
  std::vector<uint16_t> buffer;
  uint8_t status1 = 0;
  test_run::run(c.keys, [&] {
    // The script's keys must have gone through the BIOS's handler before its memory is read.
    wait_retraces(60);
    uint16_t head = peek_word(0x40, 0x1A);
    const uint16_t tail = peek_word(0x40, 0x1C);
    // The buffer is a ring of sixteen words from 1Eh to 3Ch, empty when head and tail meet; after
    // the word at 3Ch the next is at 1Eh again. The walk moves a copy of the head, so the BIOS's
    // own pointers stay as they were.
    while (head != tail) {
      buffer.push_back(peek_word(0x40, head));
      head = static_cast<uint16_t>(head + 2 == 0x3E ? 0x1E : head + 2);
    }
    status1 = peek_byte(0x40, 0x17);
  });
  EXPECT_EQ(buffer, c.buffer);
  EXPECT_EQ(status1, c.status1);
}

// A full ring would look empty, so one slot stays free: of the seventeen taps in
// full_buffer_drops, A to O are stored and P and Q are lost. In shifted, letting go of the right
// Shift leaves the left one's bit set. In ctrl_break the A typed first is gone and a single zero
// word is left. The grey Up and the keypad's 8 share scan code 48h and differ in the low byte, E0h
// against 00h.
INSTANTIATE_TEST_SUITE_P(
    Bios, BiosKeyboard,
    testing::Values(
        BiosCase{"letter", "at 1 tap A", {0x1E61}, 0},
        BiosCase{"shifted", "at 1 press LShift  wait 1 tap A  release RShift", {0x1E41}, 0x02},
        BiosCase{"shift_released", "at 1 press LShift  wait 1 tap A  release LShift", {0x1E41}, 0},
        BiosCase{"caps_lock", "at 1 tap CapsLock  wait 1 tap A", {0x1E41}, 0x40},
        BiosCase{"ctrl_letter", "at 1 press LCtrl  wait 1 tap C", {0x2E03}, 0x04},
        BiosCase{"alt_letter", "at 1 press LAlt  wait 1 tap X", {0x2D00}, 0x08},
        BiosCase{"grey_up", "at 1 tap Up", {0x48E0}, 0},
        BiosCase{"keypad_up", "at 1 tap Kp8", {0x4800}, 0},
        BiosCase{"keypad_enter", "at 1 tap KpEnter", {0xE00D}, 0},
        BiosCase{"num_lock_digit", "at 1 tap NumLock  wait 1 tap Kp8", {0x4838}, 0x20},
        BiosCase{"break_codes_store_nothing", "at 1 byte 9E byte C8", {}, 0},
        BiosCase{"full_buffer_drops",
                 "at 1 tap A tap B tap C tap D tap E tap F tap G tap H tap I tap J tap K tap L "
                 "tap M tap N tap O tap P tap Q",
                 {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368, 0x1769, 0x246A,
                  0x256B, 0x266C, 0x326D, 0x316E, 0x186F},
                 0},
        BiosCase{"ctrl_break", "at 1 tap A  press LCtrl  wait 1 tap Break", {0x0000}, 0x04}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BiosKeyboard, CtrlBreakRunsInterrupt1B) {
  // Made before the run, since only an installed recorder hears of the break.
  testing_pc::EventLog log;
  test_run::run("at 1 press LCtrl wait 1 tap Break", [] { wait_retraces(10); });
  EXPECT_EQ(log.breaks, 1);
}

TEST(BiosKeyboard, CtrlAltDelResetsThePc) {
  // The program would return by itself after 100 retraces; the run has to end in the reset before
  // that.
  test_run::run_ending(Machine::Outcome::Reset, "at 1 press LCtrl press LAlt wait 1 tap Delete",
                       [] { wait_retraces(100); });
}

// Only Ctrl and Alt together with Del reset the PC; either one alone, with
// the grey Del or the keypad's, is an ordinary keystroke.
TEST(BiosKeyboard, CtrlDelOrAltDelAloneIsNoReset) {
  for (const char* keys :
       {"at 1 press LCtrl wait 1 tap Delete", "at 1 press LAlt wait 1 tap Delete",
        "at 1 press RCtrl wait 1 tap KpPeriod", "at 1 press LAlt wait 1 tap KpPeriod",
        "at 1 tap Delete"}) {
    // Five scripts share this body; the trace tells which one failed.
    SCOPED_TRACE(keys);
    test_run::run(keys, [] { wait_retraces(100); });
  }
}

TEST(Dos, GetsAndSetsInterruptVectors) {
  test_run::run([] {
    // A FarPtr is written offset first: this is F000:E987, the BIOS's keyboard handler.
    EXPECT_EQ(get_vector(9), (FarPtr{0xE987, 0xF000}));
    set_vector(0x60, FarPtr{0x1234, 0xABCD});
    EXPECT_EQ(get_vector(0x60), (FarPtr{0x1234, 0xABCD}));
    // Entry n of the vector table is at n * 4 in segment 0, offset word before segment word: for
    // 60h, at 180h and 182h.
    EXPECT_EQ(peek_word(0, 0x60 * 4), 0x1234);
    EXPECT_EQ(peek_word(0, 0x60 * 4 + 2), 0xABCD);
    EXPECT_EQ(get_vector(0x61), get_vector(0x5F));  // neighbours untouched
  });
}

// Every byte the keyboard sends from now on, with its time.
std::vector<std::pair<int64_t, uint8_t>> all_bytes(pc::Keyboard& k) {
  // peek() leaves the byte in place, so each needs a pop(). The loop ends only when nothing more
  // is to come, which is why callers release their keys or turn the repeat off.
  std::vector<std::pair<int64_t, uint8_t>> out;
  int64_t t = 0;
  uint8_t b = 0;
  while (k.peek(t, b)) {
    out.emplace_back(t, b);
    k.pop();
  }
  return out;
}

TEST(KeyboardDevice, AHeldKeyRepeatsItsMakeCode) {
  pc::Keyboard k;
  k.press({0x50, true}, 0);
  k.release({0x50, true}, 700'000'000);
  const auto out = all_bytes(k);
  // Half a second, then 10.9 a second (every 91.743119 ms), as a PC's
  // keyboard comes set.
  const std::vector<std::pair<int64_t, uint8_t>> expected = {
      {0, 0xE0},           {0, 0x50},           {500'000'000, 0xE0}, {500'000'000, 0x50},
      {591'743'119, 0xE0}, {591'743'119, 0x50}, {683'486'238, 0xE0}, {683'486'238, 0x50},
      {700'000'000, 0xE0}, {700'000'000, 0xD0}};
  // Both bytes of a grey key carry the same time, in repeats too. A fourth make code would be due
  // at 775,229,357, after the release at 700,000,000, so it is not sent.
  EXPECT_EQ(out, expected);
}

// Time the host lost: what the keyboard had to send after it comes that much
// sooner, or as much as it can without coming before the moment it was
// lost, every key down as long as it was.
TEST(KeyboardDevice, MovesWhatComesAfterALossBack) {
  pc::Keyboard k;
  k.set_typematic(false);
  k.press({0x1E, false}, 100);
  k.release({0x1E, false}, 900);
  k.press({0x48, true}, 1'000);
  // The loss is at 300 and is 650 long. The release at 900 would land at 250, before the loss, so
  // everything after it moves by only 600: the release to 300, the next press from 1,000 to 400.
  // The press at 100 came earlier and stays.
  k.move_back(300, 650);
  const std::vector<std::pair<int64_t, uint8_t>> expected = {
      {100, 0x1E}, {300, 0x9E}, {400, 0xE0}, {400, 0x48}};
  EXPECT_EQ(all_bytes(k), expected);
}

TEST(KeyboardDevice, AKeyHeldForTwoSecondsRepeatsSeventeenTimes) {
  pc::Keyboard k;
  k.press({0x1C, false}, 0);
  k.release({0x1C, false}, 2'000'000'000);
  std::vector<int64_t> repeats;
  for (const auto& [t, b] : all_bytes(k)) {
    // Leaves out the first make code, at time 0, and the release, 9Ch.
    if (b == 0x1C && t > 0) repeats.push_back(t);
  }
  // Repeat n, from 0, is at 500,000,000 + n * 91,743,119. The last, n = 16, is at 1,967,889,904;
  // the next would fall past the release at two seconds.
  EXPECT_EQ(repeats,
            (std::vector<int64_t>{500'000'000, 591'743'119, 683'486'238, 775'229'357, 866'972'476,
                                  958'715'595, 1'050'458'714, 1'142'201'833, 1'233'944'952,
                                  1'325'688'071, 1'417'431'190, 1'509'174'309, 1'600'917'428,
                                  1'692'660'547, 1'784'403'666, 1'876'146'785, 1'967'889'904}));
}

// In real time a key's release (or the next key) is told only when it
// happens, after the keyboard has sent the make code and has its first
// repeat ready: the later news still goes first.
TEST(KeyboardDevice, AnActionToldAfterTheMakeCodeComesBeforeTheRepeat) {
  using Bytes = std::vector<std::pair<int64_t, uint8_t>>;
  const int64_t d = pc::Keyboard::TYPEMATIC_DELAY_NS, p = pc::Keyboard::TYPEMATIC_PERIOD_NS;
  // 50 ms, well before the first repeat at half a second.
  constexpr int64_t kLater = 50'000'000;
  struct Case {
    const char* what;
    void (*tell)(pc::Keyboard&);
    Bytes expected;
  };
  const Case cases[] = {
      {"its release",
       [](pc::Keyboard& k) {
         k.release({0x50, true}, kLater);
       },
       {{kLater, 0xE0}, {kLater, 0xD0}}},
      {"another key, which then repeats",
       [](pc::Keyboard& k) {
         k.press({0x1C, false}, kLater);
       },
       {{kLater, 0x1C}, {kLater + d, 0x1C}, {kLater + d + p, 0x1C}}},
      {"a byte, before which the key repeats on",
       [](pc::Keyboard& k) { k.send_byte(0x55, kLater); },
       {{kLater, 0x55}, {d, 0xE0}, {d, 0x50}}},
  };
  for (const Case& c : cases) {
    pc::Keyboard k;
    k.press({0x50, true}, 0);
    int64_t t = 0;
    uint8_t b = 0;
    for (int i = 0; i < 2; ++i) {  // E0h 50h, sent at once
      ASSERT_TRUE(k.peek(t, b));
      k.pop();
    }
    ASSERT_TRUE(k.peek(t, b));  // the repeat is ready
    ASSERT_EQ(t, d);
    // The keyboard has already offered the repeat at d, yet what it is told now has the earlier
    // time: it must go out first, and a release or another key must also cancel that repeat.
    c.tell(k);
    Bytes out;
    // Bounded by the expected length because the last two cases leave a key down, which goes on
    // repeating.
    while (out.size() < c.expected.size() && k.peek(t, b)) {
      out.emplace_back(t, b);
      k.pop();
    }
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// Real time: the machine reads what is due and looks at what comes next
// before the host has said anything more; keys come in as they happen.
struct LiveStep {
  enum Kind { Press, Release, ReadUntil } kind;
  // For ReadUntil, the last moment read, itself included.
  int64_t t;
  pc::Key key{};
};
struct LiveCase {
  const char* name;
  std::vector<LiveStep> steps;
  std::vector<std::pair<int64_t, uint8_t>> sent;
};
void PrintTo(const LiveCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyboardLive : public testing::TestWithParam<LiveCase> {};

TEST_P(KeyboardLive, AKeyComingUpEndsItsRepeatAtOnce) {
  pc::Keyboard k;
  std::vector<std::pair<int64_t, uint8_t>> sent;
  for (const LiveStep& s : GetParam().steps) {
    int64_t t = 0;
    uint8_t b = 0;
    switch (s.kind) {
      case LiveStep::Press:
        k.press(s.key, s.t);
        break;
      case LiveStep::Release:
        k.release(s.key, s.t);
        break;
      case LiveStep::ReadUntil:
        // The byte that ends the loop has been looked at but not popped, so the keyboard has its
        // next repeat ready when the following step tells it of a release or a press.
        while (k.peek(t, b) && t <= s.t) {
          sent.emplace_back(t, b);
          k.pop();
        }
        break;
    }
  }
  EXPECT_EQ(sent, GetParam().sent);
}

// The true in a Key marks a grey key, whose codes come after E0h.
constexpr pc::Key kDown{0x50, true}, kPgDn{0x51, true}, kA{0x1E, false};
constexpr int64_t kMs = 1'000'000;
constexpr int64_t kD = pc::Keyboard::TYPEMATIC_DELAY_NS, kP = pc::Keyboard::TYPEMATIC_PERIOD_NS;
// Ten seconds: a repeat that outlived its key's release would show up many times over.
constexpr int64_t kLate = 10'000 * kMs;  // read on, long after

// In another_key_takes_the_repeat_over, A goes down at 200 ms, so Down's repeat due at 500 ms
// never comes. Letting go of Down at 400 ms does not disturb A, which repeats at 700 ms, half a
// second after its own press; its release one nanosecond later still follows that repeat and ends
// the series.
INSTANTIATE_TEST_SUITE_P(
    KeyboardDevice, KeyboardLive,
    testing::Values(LiveCase{"tap_of_30_ms",
                             {{LiveStep::Press, 0, kDown},
                              {LiveStep::ReadUntil, 20 * kMs},
                              {LiveStep::Release, 30 * kMs, kDown},
                              {LiveStep::ReadUntil, kLate}},
                             {{0, 0xE0}, {0, 0x50}, {30 * kMs, 0xE0}, {30 * kMs, 0xD0}}},
                    LiveCase{"tap_of_a_plain_key",
                             {{LiveStep::Press, 0, kA},
                              {LiveStep::ReadUntil, 20 * kMs},
                              {LiveStep::Release, 300 * kMs, kA},
                              {LiveStep::ReadUntil, kLate}},
                             {{0, 0x1E}, {300 * kMs, 0x9E}}},
                    LiveCase{"release_between_repeats",
                             {{LiveStep::Press, 0, kPgDn},
                              {LiveStep::ReadUntil, kD + kP + 10 * kMs},
                              {LiveStep::Release, kD + kP + 20 * kMs, kPgDn},
                              {LiveStep::ReadUntil, kLate}},
                             {{0, 0xE0},
                              {0, 0x51},
                              {kD, 0xE0},
                              {kD, 0x51},
                              {kD + kP, 0xE0},
                              {kD + kP, 0x51},
                              {kD + kP + 20 * kMs, 0xE0},
                              {kD + kP + 20 * kMs, 0xD1}}},
                    LiveCase{"another_key_takes_the_repeat_over",
                             {{LiveStep::Press, 0, kDown},
                              {LiveStep::ReadUntil, 100 * kMs},
                              {LiveStep::Press, 200 * kMs, kA},
                              {LiveStep::ReadUntil, 300 * kMs},
                              {LiveStep::Release, 400 * kMs, kDown},
                              {LiveStep::ReadUntil, 200 * kMs + kD},
                              {LiveStep::Release, 200 * kMs + kD + 1, kA},
                              {LiveStep::ReadUntil, kLate}},
                             {{0, 0xE0},
                              {0, 0x50},
                              {200 * kMs, 0x1E},
                              {400 * kMs, 0xE0},
                              {400 * kMs, 0xD0},
                              {200 * kMs + kD, 0x1E},
                              {200 * kMs + kD + 1, 0x9E}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
