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

// Taps of `key` `gap` ms apart, and the strokes each must be.
std::vector<Press> taps(const char* key, int64_t gap, int n) {
  std::vector<Press> p;
  for (int i = 0; i < n; ++i) p.push_back({i * gap, key});
  return p;
}
std::string strokes(const char* key, int64_t gap, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const std::string t = std::to_string(i * gap) + ":";
    s += (s.empty() ? "" : " ") + t + "+" + key + " " + t + "-" + key;
  }
  return s;
}

struct HoldCase {
  std::string name;
  std::vector<Press> presses;
  std::string makes_and_breaks;
};

// Each case on a KeyHold of its own, that has learnt nothing yet.
std::vector<HoldCase> hold_cases() {
  std::vector<HoldCase> c = {
      // A press alone is a stroke, the break code at once after the make.
      {"TapOfAnArrow", {{0, "Down"}}, "0:+Down 0:-Down"},
      // The terminal's first repeat is a stroke too, until the second
      // follows at a repeat's spacing: from then on down, until under two
      // intervals after the last. X's own repeat: 660 ms, 25 a second.
      {"HeldAfterALongDelay", held("Up", 0, 660, 40, 900),
       "0:+Up 0:-Up 660:+Up 660:-Up 700:+Up 970:-Up"},
      // A page key struck twice is two strokes, each no shorter than a tap.
      {"PageKeyStruckTwice", {{0, "PgDn"}, {400, "PgDn"}}, "0:+PgDn 100:-PgDn 400:+PgDn 500:-PgDn"},
      // A page key struck once moves one page: it is up before the page is drawn.
      {"PageKeyStruck", {{500, "PgDn"}}, "500:+PgDn 600:-PgDn"},
      {"OtherKeysStruck", {{0, "Esc"}, {800, "Home"}}, "0:+Esc 100:-Esc 800:+Home 900:-Home"},
      {"StrokesOfTwoKeysInQuickSuccession",
       {{1000, "Enter"}, {1050, "Esc"}},
       "1000:+Enter 1050:-Enter 1050:+Esc 1150:-Esc"},
      // Ten repeats a second, the slowest there are: down without a gap,
      // until 175 ms after the last.
      {"HeldWithASlowRepeat", held("Down", 0, 500, 100, 1000),
       "0:+Down 0:-Down 500:+Down 500:-Down 600:+Down 1175:-Down"},
      // A hundred repeats a second: down until 20 ms after the last, not 7/4 of 10 ms.
      {"HeldWithAFastRepeat", held("Down", 0, 300, 10, 1000),
       "0:+Down 0:-Down 300:+Down 300:-Down 310:+Down 1020:-Down"},
      // One late repeat moves the learnt interval a quarter of the way: 45 ms,
      // so the key is down 78.75 ms after it.
      {"HeldWithALateRepeat",
       {{0, "Down"}, {500, "Down"}, {540, "Down"}, {580, "Down"}, {640, "Down"}},
       "0:+Down 0:-Down 500:+Down 500:-Down 540:+Down 718:-Down"},
      // A page key held pages on: its repeats keep it down.
      {"PageKeyHeld", held("PgDn", 0, 500, 40, 1000), "0:+PgDn 100:-PgDn 500:+PgDn 1050:-PgDn"},
      {"AnotherKeyLetsTheHeldOneGo",
       {{0, "Down"}, {500, "Down"}, {540, "Down"}, {560, "Esc"}},
       "0:+Down 0:-Down 500:+Down 500:-Down 540:+Down 560:-Down 560:+Esc 660:-Esc"},
      // Quick taps, 8 a second: slower than any repeat, each a stroke.
      {"FastTaps", taps("Down", 125, 8), strokes("Down", 125, 8)},
  };
  // A reader's taps of one arrow, however far apart: one row each.
  for (const int64_t gap : {150, 300, 500, 800, 1200, 1500, 2500}) {
    c.push_back({"TapsOf" + std::to_string(gap) + "msApart", taps("Down", gap, 6),
                 strokes("Down", gap, 6)});
  }
  // Held with a terminal's repeat delays and rates: a stroke for the press
  // and one for the first repeat, down from the second repeat on, until
  // under two intervals after the last.
  struct Repeat {
    int64_t delay, per_second;
  };
  for (const Repeat r : {Repeat{250, 25}, Repeat{250, 30}, Repeat{250, 50}, Repeat{660, 25},
                         Repeat{660, 30}, Repeat{660, 50}}) {
    const int64_t interval = 1000 / r.per_second;
    std::vector<Press> p = held("Down", 0, r.delay, interval, 2000);
    const int64_t hold = std::max(interval * 7 / 4, interval + 10);
    c.push_back(
        {"Held" + std::to_string(r.delay) + "msThen" + std::to_string(r.per_second) + "ASecond", p,
         "0:+Down 0:-Down " + std::to_string(r.delay) + ":+Down " + std::to_string(r.delay) +
             ":-Down " + std::to_string(r.delay + interval) + ":+Down " +
             std::to_string(p.back().ms + hold) + ":-Down"});
  }
  return c;
}

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

class Hold : public testing::TestWithParam<HoldCase> {};

TEST_P(Hold, MakesAndBreaks) {
  KeyHold h;
  EXPECT_EQ(makes_and_breaks_only(run(h, GetParam().presses)), GetParam().makes_and_breaks);
}

INSTANTIATE_TEST_SUITE_P(Presses, Hold, testing::ValuesIn(hold_cases()),
                         [](const testing::TestParamInfo<HoldCase>& p) { return p.param.name; });

TEST(KeyHold, EveryRepeatKeepsTheKeyDown) {
  KeyHold h;
  // From the second repeat on, no break between: make codes only.
  const std::string s = run(h, held("Down", 0, 500, 40, 1500));
  const size_t proven = s.find("540:+Down");
  ASSERT_NE(proven, std::string::npos) << s;
  EXPECT_EQ(s.find(":-", proven), s.rfind(":-")) << s;
}

TEST(KeyHold, RepeatsReadTogetherKeepTheKeyDown) {
  KeyHold h;
  // A busy terminal passes two repeats on at once, a millisecond apart.
  std::vector<Press> p = held("Down", 0, 500, 40, 2000);
  p.insert(std::find_if(p.begin(), p.end(), [](const Press& q) { return q.ms == 1020; }),
           Press{1019, "Down"});
  EXPECT_EQ(makes_and_breaks_only(run(h, p)),
            "0:+Down 0:-Down 500:+Down 500:-Down 540:+Down 2049:-Down");
}

TEST(KeyHold, ATapStraightAfterAHoldIsOneStroke) {
  KeyHold h;
  // Held until 1500 (down until 1570), then tapped 150 ms after the last repeat.
  std::vector<Press> p = held("Down", 0, 660, 40, 1500);
  p.push_back({1650, "Down"});
  EXPECT_EQ(makes_and_breaks_only(run(h, p)),
            "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down 1570:-Down 1650:+Down 1650:-Down");
}

// Once the repeat is known, a press counts as one only within half an
// interval of when it was due; before, within the slowest repeat's.
struct SpacingCase {
  const char* name;
  int64_t repeat_ms;  // the terminal's repeat learnt first; 0 none
  int64_t gap_ms;     // then two presses this far apart
  bool held;
};

void PrintTo(const SpacingCase& c, std::ostream* os) {
  *os << c.name;
}

class Spacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(Spacing, OfTwoPressesTellsARepeatFromTwoTaps) {
  const SpacingCase& c = GetParam();
  KeyHold h;
  if (c.repeat_ms > 0) run(h, held("Up", 0, 500, c.repeat_ms, 1000));
  const std::string s =
      makes_and_breaks_only(run(h, {{5000, "Down"}, {5000 + c.gap_ms, "Down"}}, 6000));
  const std::string second = std::to_string(5000 + c.gap_ms) + ":";
  const std::string two_taps = "5000:+Down 5000:-Down " + second + "+Down " + second + "-Down";
  if (c.held) {
    // Down from the second press until the repeats would be overdue.
    EXPECT_EQ(s.rfind("5000:+Down 5000:-Down " + second + "+Down ", 0), 0u) << s;
    EXPECT_EQ(s.find(second + "-Down"), std::string::npos) << s;
  } else {
    EXPECT_EQ(s, two_taps);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Spacing,
    testing::Values(SpacingCase{"NothingLearntSlowestRepeat", 0, 110, true},
                    SpacingCase{"NothingLearntQuickTaps", 0, 120, false},
                    SpacingCase{"At25ASecondARepeat", 40, 40, true},
                    SpacingCase{"At25ASecondHalfAnIntervalLate", 40, 60, true},
                    SpacingCase{"At25ASecondTooLateForARepeat", 40, 70, false},
                    SpacingCase{"At50ASecondNoNarrowerThan50ms", 20, 50, true},
                    SpacingCase{"At50ASecondTwoTaps", 20, 60, false},
                    SpacingCase{"At10ASecondNoWiderThanTheSlowest", 100, 120, false}),
    [](const testing::TestParamInfo<SpacingCase>& p) { return std::string(p.param.name); });

}  // namespace
