// Made-up releases for terminals that only tell presses: when each make and
// break code goes out, over presses timed as a terminal's repeat sends them.
#include "frontends/terminal/key_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/keys.h"

namespace {

using vt::KeyChange;
using vt::KeyHold;

constexpr int64_t MS = 1'000'000;

struct Press {
  int64_t ms;
  const char* key;
};

// Presses in, "time:+Key" / "time:-Key" out (ms), the break codes at the
// time they fall due.
std::string run(KeyHold& h, const std::vector<Press>& presses, int64_t end_ms = 10'000) {
  std::string s;
  std::vector<KeyChange> out;
  const auto note = [&](int64_t t) {
    for (const KeyChange& c : out) {
      s += (s.empty() ? "" : " ") + std::to_string(t / MS) + ":" + (c.down ? "+" : "-") +
           pc::key_name(c.key);
    }
    out.clear();
  };
  const auto settle = [&](int64_t t) {
    while (h.deadline() <= t) {
      const int64_t d = h.deadline();
      h.expire(d, out);
      note(d);
    }
  };
  for (const Press& p : presses) {
    settle(p.ms * MS);
    pc::Key k{};
    pc::find_key(p.key, k);
    h.press(k, p.ms * MS, out);
    note(p.ms * MS);
  }
  settle(end_ms * MS);
  return s;
}

// A terminal's repeat: the press, then after `delay` one every `interval`
// until `until`.
std::vector<Press> held(const char* key, int64_t from, int64_t delay, int64_t interval,
                        int64_t until) {
  std::vector<Press> p{{from, key}};
  for (int64_t t = from + delay; t <= until; t += interval) p.push_back({t, key});
  return p;
}

std::string makes_and_breaks_only(const std::string& s) {
  // Repeats' make codes are many; the first make and the break tell the hold.
  std::string out;
  size_t i = 0;
  std::string last_sign;
  while (i < s.size()) {
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    const std::string tok = s.substr(i, j - i);
    const std::string sign = tok.substr(tok.find(':') + 1);
    if (sign != last_sign) out += (out.empty() ? "" : " ") + tok;
    last_sign = sign;
    i = j + 1;
  }
  return out;
}

struct HoldCase {
  const char* name;
  std::vector<Press> presses;
  const char* makes_and_breaks;
};

// Each case on a KeyHold of its own, that has learnt nothing yet.
const HoldCase kHoldCases[] = {
    // A press alone is a stroke, the break code at once after the make.
    {"TapOfAnArrow", {{0, "Down"}}, "0:+Down 0:-Down"},
    // Held, with a 500 ms delay and 30 repeats a second: one stroke, then
    // down from the first repeat until under two intervals after the last.
    {"HeldArrow", held("Down", 0, 500, 33, 2000), "0:+Down 0:-Down 500:+Down 2042:-Down"},
    // X's own repeat: 660 ms, 25 a second.
    {"HeldArrowAfterALongDelay", held("Up", 0, 660, 40, 900), "0:+Up 0:-Up 660:+Up 970:-Up"},
    // Struck again a while after the first press, and no repeats follow:
    // it might have been the first repeat, so it is down for one interval.
    {"StruckTwice", {{0, "Down"}, {400, "Down"}}, "0:+Down 0:-Down 400:+Down 470:-Down"},
    // A page key struck again likewise, but for no less than a tap.
    {"PageKeyStruckTwice", {{0, "PgDn"}, {400, "PgDn"}}, "0:+PgDn 100:-PgDn 400:+PgDn 500:-PgDn"},
    // Struck again soon after: two strokes.
    {"StruckTwiceQuickly", {{0, "Down"}, {100, "Down"}}, "0:+Down 0:-Down 100:+Down 100:-Down"},
    // A page key struck once moves one page: it is up before the page is drawn.
    {"PageKeyStruck", {{500, "PgDn"}}, "500:+PgDn 600:-PgDn"},
    {"OtherKeysStruck", {{0, "Esc"}, {800, "Home"}}, "0:+Esc 100:-Esc 800:+Home 900:-Home"},
    {"StrokesInQuickSuccession",
     {{1000, "Enter"}, {1050, "Enter"}},
     "1000:+Enter 1050:-Enter 1050:+Enter 1150:-Enter"},
    // A hundred repeats a second: down until 20 ms after the last, not 7/4 of 10 ms.
    {"HeldArrowRepeatingFast", held("Down", 0, 300, 10, 1000),
     "0:+Down 0:-Down 300:+Down 1020:-Down"},
    // One late repeat moves the learnt interval a quarter of the way: 45 ms,
    // so the key is down 78.75 ms after it.
    {"HeldArrowWithALateRepeat",
     {{0, "Down"}, {500, "Down"}, {540, "Down"}, {580, "Down"}, {640, "Down"}},
     "0:+Down 0:-Down 500:+Down 718:-Down"},
    // A page key held pages on: its repeats keep it down.
    {"PageKeyHeld", held("PgDn", 0, 500, 40, 1000), "0:+PgDn 100:-PgDn 500:+PgDn 1050:-PgDn"},
    {"AnotherKeyLetsTheHeldOneGo",
     {{0, "Down"}, {500, "Down"}, {540, "Down"}, {560, "Esc"}},
     "0:+Down 0:-Down 500:+Down 560:-Down 560:+Esc 660:-Esc"},
};

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

class Hold : public testing::TestWithParam<HoldCase> {};

TEST_P(Hold, MakesAndBreaks) {
  KeyHold h;
  EXPECT_EQ(makes_and_breaks_only(run(h, GetParam().presses)), GetParam().makes_and_breaks);
}

INSTANTIATE_TEST_SUITE_P(Presses, Hold, testing::ValuesIn(kHoldCases),
                         [](const testing::TestParamInfo<HoldCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(KeyHold, EveryRepeatKeepsTheKeyDown) {
  KeyHold h;
  // From the first repeat on, no break between: make codes only.
  const std::string s = run(h, held("Down", 0, 500, 40, 1500));
  const size_t first_repeat = s.find("500:+Down");
  ASSERT_NE(first_repeat, std::string::npos) << s;
  EXPECT_EQ(s.find(":-", first_repeat), s.rfind(":-")) << s;
}

TEST(KeyHold, RepeatsReadTogetherKeepTheKeyDown) {
  KeyHold h;
  // A busy terminal passes two repeats on at once, a millisecond apart.
  std::vector<Press> p = held("Down", 0, 500, 40, 2000);
  p.insert(std::find_if(p.begin(), p.end(), [](const Press& q) { return q.ms == 1020; }),
           Press{1019, "Down"});
  EXPECT_EQ(makes_and_breaks_only(run(h, p)), "0:+Down 0:-Down 500:+Down 2049:-Down");
}

TEST(KeyHold, LearnsASlowRepeatFromOneStutter) {
  KeyHold h;
  // Ten repeats a second: the guessed interval lets go once before the
  // second repeat...
  EXPECT_EQ(makes_and_breaks_only(run(h, held("Down", 0, 500, 100, 1000))),
            "0:+Down 0:-Down 500:+Down 570:-Down 600:+Down 1175:-Down");
  EXPECT_EQ(h.delay_ns(), 500 * MS);
  // ...and the next hold has none, and still stops within two intervals.
  EXPECT_EQ(makes_and_breaks_only(run(h, held("Down", 5000, 500, 100, 6000))),
            "5000:+Down 5000:-Down 5500:+Down 6175:-Down");
}

TEST(KeyHold, OnceTheDelayIsKnownAStrokeAtAnotherGapIsAStroke) {
  KeyHold h;
  run(h, held("Down", 0, 660, 40, 1000));
  EXPECT_EQ(h.delay_ns(), 660 * MS);
  EXPECT_EQ(makes_and_breaks_only(run(h, {{5000, "Down"}, {5300, "Down"}})),
            "5000:+Down 5000:-Down 5300:+Down 5300:-Down");
}

}  // namespace
