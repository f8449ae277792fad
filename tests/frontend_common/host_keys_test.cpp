// The host's keys on the PC's keyboard: each case is a list of host events
// and the bytes the keyboard then sends, with their machine times.
#include "frontends/common/host_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int64_t MS = 1'000'000;
constexpr pc::Key kDown{0x50, true};
constexpr pc::Key kEnter{0x1C, false};

struct HostEvent {
  bool down;
  pc::Key key;
  int64_t stamp_ms;    // the host's own time of the event
  int64_t read_at_ms;  // the machine's input time when it was read
  int64_t not_before_ms = 0;
  int64_t after_up_ms = 0;  // the least time up between two strokes
};

struct Case {
  const char* name;
  std::vector<HostEvent> events;
  const char* expected;  // "byte@ms" for each byte the keyboard sends
};

std::string run(const Case& c) {
  pc::Keyboard keyboard;
  keyboard.set_typematic(false);
  frontends::HostKeys<int64_t> keys;
  for (const HostEvent& e : c.events) {
    if (e.down) {
      keys.press(e.key, e.stamp_ms, e.read_at_ms * MS, keyboard, e.after_up_ms * MS);
    } else {
      const int64_t held = (e.stamp_ms - keys.pressed(e.key)) * MS;
      keys.release(e.key, held, e.not_before_ms * MS, keyboard);
    }
  }
  std::string s;
  int64_t t = 0;
  uint8_t byte = 0;
  while (keyboard.peek(t, byte)) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%02X@%lld", s.empty() ? "" : " ", byte,
                  static_cast<long long>(t / MS));
    s += b;
    keyboard.pop();
  }
  return s;
}

const Case kCases[] = {
    {"a press goes where input takes effect, its release as long after as the host says",
     {{true, kEnter, 1000, 20}, {false, kEnter, 1030, 90}},
     "1C@20 9C@50"},
    {"a tap whose press and release are read together keeps its length",
     {{true, kEnter, 1000, 40}, {false, kEnter, 1015, 40}},
     "1C@40 9C@55"},
    {"a release goes no earlier than the front-end says",
     {{true, kEnter, 1000, 20}, {false, kEnter, 1010, 90, 70}},
     "1C@20 9C@70"},
    {"a grey key sends E0h before each code",
     {{true, kDown, 1000, 20}, {false, kDown, 1030, 60}},
     "E0@20 50@20 E0@50 D0@50"},
    // The first press was read late and its release falls after the second
    // press is read: the second tap still comes after the first.
    {"a key's events reach the PC in the order they came",
     {{true, kEnter, 1000, 30},
      {false, kEnter, 1030, 31},
      {true, kEnter, 1040, 41},
      {false, kEnter, 1050, 51}},
     "1C@30 9C@60 1C@60 9C@70"},
    {"strokes read together follow one another as far apart as asked",
     {{true, kEnter, 1000, 30, 0, 14},
      {false, kEnter, 1010, 30},
      {true, kEnter, 1020, 30, 0, 14},
      {false, kEnter, 1030, 30}},
     "1C@30 9C@40 1C@54 9C@64"},
};

class HostKeysTable : public testing::TestWithParam<Case> {};

TEST_P(HostKeysTable, TimesTheKeys) {
  EXPECT_EQ(run(GetParam()), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Events, HostKeysTable, testing::ValuesIn(kCases));

TEST(HostKeys, TellsWhichKeysAreDown) {
  pc::Keyboard keyboard;
  frontends::HostKeys<int64_t> keys;
  keys.press(kEnter, 0, 0, keyboard);
  keys.press(kDown, 0, 0, keyboard);
  keys.press(pc::Key{0x1C, true}, 0, 0, keyboard);  // the keypad's Enter
  keys.release(kDown, 0, 0, keyboard);
  std::vector<pc::Key> down;
  keys.each_down([&](pc::Key k) { down.push_back(k); });
  EXPECT_EQ(down, (std::vector<pc::Key>{kEnter, pc::Key{0x1C, true}}));
}

// Where the next press of a key can go down: after its last event, and a
// gap after its last release.
TEST(HostKeys, TellsWhenAKeyIsFreeAgain) {
  pc::Keyboard keyboard;
  frontends::HostKeys<int64_t> keys;
  EXPECT_EQ(keys.free_at(kDown, 5 * MS), 5 * MS) << "never pressed";
  keys.press(kDown, 0, 100 * MS, keyboard);
  EXPECT_EQ(keys.free_at(kDown), 100 * MS) << "down";
  keys.release(kDown, 50 * MS, 0, keyboard);
  EXPECT_EQ(keys.free_at(kDown), 150 * MS);
  EXPECT_EQ(keys.free_at(kDown, 14 * MS), 164 * MS);
  EXPECT_EQ(keys.free_at(kEnter, 14 * MS), 14 * MS) << "another key";
}

// A release still to come can be moved, later or sooner, but not to its
// press or before, and not once the keyboard has sent it.
TEST(HostKeys, MovesAReleaseStillToCome) {
  pc::Keyboard keyboard;
  keyboard.set_typematic(false);
  frontends::HostKeys<int64_t> keys;
  keys.press(kEnter, 0, 20 * MS, keyboard);
  keys.release(kEnter, 30 * MS, 0, keyboard);
  EXPECT_TRUE(keys.move_release(kEnter, 90 * MS, keyboard)) << "later";
  EXPECT_TRUE(keys.move_release(kEnter, 70 * MS, keyboard)) << "sooner";
  EXPECT_FALSE(keys.move_release(kEnter, 20 * MS, keyboard)) << "to its press";
  EXPECT_EQ(keys.released(kEnter), 70 * MS);
  EXPECT_EQ(keys.free_at(kEnter), 70 * MS);
  EXPECT_FALSE(keys.move_release(kDown, 70 * MS, keyboard)) << "another key";
  std::string s;
  int64_t t = 0;
  uint8_t byte = 0;
  while (keyboard.peek(t, byte)) {
    s += std::to_string(byte) + "@" + std::to_string(t / MS) + " ";
    keyboard.pop();
  }
  EXPECT_EQ(s, "28@20 156@70 ") << "one press, one release";
  EXPECT_FALSE(keys.move_release(kEnter, 100 * MS, keyboard)) << "sent";
  keys.press(kEnter, 0, 200 * MS, keyboard);
  EXPECT_FALSE(keys.move_release(kEnter, 300 * MS, keyboard)) << "down";
}

}  // namespace
