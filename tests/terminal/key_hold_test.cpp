// Made-up releases for terminals that only tell presses: when each make and
// break code goes out, over presses timed as a terminal's repeat sends them.
#include "frontends/terminal/key_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/keys.h"

namespace {

using terminal::KeyChange;
using terminal::KeyHold;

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
std::string strokes(const std::vector<Press>& presses) {
  std::string s;
  for (const Press& p : presses) {
    const std::string t = std::to_string(p.ms) + ":";
    s += (s.empty() ? "" : " ") + t + "+" + p.key + " " + t + "-" + p.key;
  }
  return s;
}
std::string strokes(const char* key, int64_t gap, int n) {
  return strokes(taps(key, gap, n));
}

// Ten taps of Down `per_second` a second, each off its even time by the
// next of `jitter` (ms).
std::vector<Press> taps_at(int per_second, const std::vector<int64_t>& jitter) {
  std::vector<Press> p;
  for (int i = 0; i < 10; ++i) {
    p.push_back({i * 1000 / per_second + 15 + jitter[i % jitter.size()], "Down"});
  }
  return p;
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
      // Repeats slower than 20 a second are a person's taps' pace: a row
      // for each, 10 a second.
      {"RepeatAt10ASecondIsStrokes", held("Down", 0, 500, 100, 1000),
       strokes(held("Down", 0, 500, 100, 1000))},
      {"RepeatAt15ASecondIsStrokes", held("Down", 0, 500, 66, 1000),
       strokes(held("Down", 0, 500, 66, 1000))},
      // A repeat delay shorter than any terminal's: down from the third
      // repeat, the second spacing as the first.
      {"HeldAfterAShortDelay", held("Down", 0, 150, 40, 500),
       "0:+Down 0:-Down 150:+Down 150:-Down 190:+Down 190:-Down 230:+Down 540:-Down"},
      // A hundred repeats a second: down until 20 ms after the last, not 7/4 of 10 ms.
      {"HeldWithAFastRepeat", held("Down", 0, 300, 10, 1000),
       "0:+Down 0:-Down 300:+Down 300:-Down 310:+Down 1020:-Down"},
      // A repeat 10 ms late keeps the key down; one 20 ms late is a stroke
      // (a tap looks the same), and the next on the beat holds it again,
      // down 70 ms after the last.
      {"HeldWithALateRepeat",
       {{0, "Down"},
        {500, "Down"},
        {540, "Down"},
        {590, "Down"},
        {620, "Down"},
        {680, "Down"},
        {700, "Down"},
        {740, "Down"}},
       "0:+Down 0:-Down 500:+Down 500:-Down 540:+Down 680:-Down 680:+Down 680:-Down 700:+Down "
       "810:-Down"},
      // A terminal that passes its repeats on up to 18 ms late (at 25 a
      // second): the key stays down. At first 12 ms late is a stroke; from
      // then on, three times the lateness seen is a repeat's.
      {"HeldWhereRepeatsComeLate",
       [] {
         std::vector<Press> p = held("Down", 0, 660, 40, 1100);
         const int64_t late[] = {0, 0, 0, 12, 0, 0, 9, 0, 3, 15, 0, 18, 0};
         for (size_t i = 0; i < p.size() && i < std::size(late); ++i) p[i].ms += late[i];
         return p;
       }(),
       "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down 752:-Down 752:+Down 752:-Down 780:+Down "
       "1170:-Down"},
      // A repeat 12 ms early is a stroke; the next, as early, follows it at
      // a repeat's spacing and holds the key again, and the window for the
      // repeats after widens to twice as far off.
      {"HeldWhereRepeatsComeEarly",
       {{0, "Down"},
        {660, "Down"},
        {700, "Down"},
        {740, "Down"},
        {768, "Down"},
        {805, "Down"},
        {873, "Down"},
        {900, "Down"}},
       "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down 768:-Down 768:+Down 768:-Down 805:+Down "
       "970:-Down"},
      // The interval learnt takes a repeat that came late as due no more
      // than 2 ms before: 42 ms, not 48, and down 73.5 ms after it.
      {"HeldWithALateLastRepeat",
       {{0, "Down"}, {660, "Down"}, {700, "Down"}, {748, "Down"}},
       "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down 821:-Down"},
      // Held, let go and held again: each hold as the first.
      {"HeldTwice",
       [] {
         std::vector<Press> p = held("Down", 0, 660, 40, 1000);
         for (const Press& q : held("Down", 3000, 660, 40, 4000)) p.push_back(q);
         return p;
       }(),
       "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down 1050:-Down 3000:+Down 3000:-Down 3660:+Down "
       "3660:-Down 3700:+Down 4050:-Down"},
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
  // Quick taps before any hold, as fast as a slow repeat: one row each,
  // evenly or up to 15 ms off (at 12 a second two taps as little as 53 ms
  // apart).
  const std::vector<std::pair<const char*, std::vector<int64_t>>> jitters = {
      {"Even", {0}},
      {"Alternating", {15, -15}},
      {"Uneven", {0, 15, -15, -10, 5, 15, -15, 0, 10, -5}},
      {"Bunched", {-15, 15, 15, -15}},
  };
  for (const int per_second : {10, 11, 12}) {
    for (const auto& [name, jitter] : jitters) {
      c.push_back({"TapsAt" + std::to_string(per_second) + "ASecond" + name,
                   taps_at(per_second, jitter), strokes(taps_at(per_second, jitter))});
    }
  }
  // Held with a terminal's repeat delays and rates: a stroke for the press
  // and one for the first repeat, down from the second repeat on, until
  // under two intervals after the last (7/4 of one, or one and 10 ms).
  struct Repeat {
    int64_t delay, per_second, interval, up;
  };
  for (const Repeat r :
       {Repeat{250, 20, 50, 2087}, Repeat{250, 25, 40, 2040}, Repeat{250, 30, 33, 2056},
        Repeat{250, 50, 20, 2025}, Repeat{660, 20, 50, 2047}, Repeat{660, 25, 40, 2050},
        Repeat{660, 30, 33, 2037}, Repeat{660, 50, 20, 2035}}) {
    c.push_back(
        {"Held" + std::to_string(r.delay) + "msThen" + std::to_string(r.per_second) + "ASecond",
         held("Down", 0, r.delay, r.interval, 2000),
         "0:+Down 0:-Down " + std::to_string(r.delay) + ":+Down " + std::to_string(r.delay) +
             ":-Down " + std::to_string(r.delay + r.interval) + ":+Down " + std::to_string(r.up) +
             ":-Down"});
  }
  // The same quick taps after a hold: one row each.
  for (const int per_second : {10, 12}) {
    std::vector<Press> p = held("Down", 0, 660, 40, 1500);
    const std::vector<Press> later = taps_at(per_second, {0, 15, -15, -10, 5});
    for (const Press& t : later) p.push_back({t.ms + 3000, t.key});
    std::vector<Press> moved = later;
    for (Press& t : moved) t.ms += 3000;
    c.push_back({"TapsAt" + std::to_string(per_second) + "ASecondAfterAHold", p,
                 "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down 1570:-Down " + strokes(moved)});
  }
  // A tap 30 ms after the key held at 25 a second was let go: the hold
  // ends at the tap, and the tap is one row, but where it comes just when
  // the next repeat was due (let go 10 ms after the last): that is the
  // repeat, and the key is down 70 ms after it.
  for (const int64_t let_go : {2, 25, 35}) {
    std::vector<Press> p = held("Down", 0, 660, 40, 1500);
    const std::string t = std::to_string(1500 + let_go + 30);
    p.push_back({1500 + let_go + 30, "Down"});
    c.push_back({"TapAfterLettingGo" + std::to_string(let_go) + "msAfterTheLastRepeat", p,
                 "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down " + t + ":-Down " + t + ":+Down " +
                     t + ":-Down"});
  }
  {
    std::vector<Press> p = held("Down", 0, 660, 40, 1500);
    p.push_back({1540, "Down"});
    c.push_back({"TapJustWhenTheNextRepeatWasDue", p,
                 "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down 1610:-Down"});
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
            "0:+Down 0:-Down 500:+Down 500:-Down 540:+Down 2050:-Down");
}

TEST(KeyHold, AfterAllKeysWentUpAPressOnTheBeatIsAStroke) {
  KeyHold h;
  // Held, then every key let go (an exact key came, say): the press when
  // the next repeat was due begins anew.
  run(h, held("Down", 0, 660, 40, 1500), 1500);
  std::vector<KeyChange> out;
  h.release_all(out);
  EXPECT_EQ(out, (std::vector<KeyChange>{{pc::key_of("Down"), false}}));
  EXPECT_EQ(run(h, {{1540, "Down"}}), "1540:+Down 1540:-Down");
}

TEST(KeyHold, ATapStraightAfterAHoldIsOneStroke) {
  KeyHold h;
  // Held until 1500 (down until 1570), then tapped 150 ms after the last repeat.
  std::vector<Press> p = held("Down", 0, 660, 40, 1500);
  p.push_back({1650, "Down"});
  EXPECT_EQ(makes_and_breaks_only(run(h, p)),
            "0:+Down 0:-Down 660:+Down 660:-Down 700:+Down 1570:-Down 1650:+Down 1650:-Down");
}

// Before a hold: a press, one `delay` ms later, and a third `gap` ms after
// that. The third starts the hold where the two spacings are a repeat's:
// the second after a repeat delay, or both a repeat's.
struct StartCase {
  const char* name;
  int64_t delay_ms, gap_ms;
  bool held;
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class Start : public testing::TestWithParam<StartCase> {};

std::string held_from(const std::string& s, int64_t ms) {
  // Down from `ms` on, no break at once after the make.
  const std::string t = std::to_string(ms) + ":";
  const size_t at = s.find(t + "+Down");
  if (at == std::string::npos) return "no press at " + t;
  return s.find(t + "-Down", at) == std::string::npos ? "held" : "a stroke";
}

TEST_P(Start, ThirdPressHoldsTheKey) {
  const StartCase& c = GetParam();
  KeyHold h;
  const std::string s =
      run(h, {{1000, "Down"}, {1000 + c.delay_ms, "Down"}, {1000 + c.delay_ms + c.gap_ms, "Down"}});
  EXPECT_EQ(held_from(s, 1000 + c.delay_ms + c.gap_ms), c.held ? "held" : "a stroke") << s;
  // The first two are strokes whatever comes after.
  EXPECT_EQ(s.rfind("1000:+Down 1000:-Down " + std::to_string(1000 + c.delay_ms) + ":+Down " +
                        std::to_string(1000 + c.delay_ms) + ":-Down",
                    0),
            0u)
      << s;
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Start,
    testing::Values(StartCase{"AfterTheRepeatDelay", 250, 40, true},
                    StartCase{"AfterTheRepeatDelayAt20ASecond10msLate", 660, 60, true},
                    StartCase{"SlowerThanARepeat", 660, 61, false},
                    StartCase{"AfterTheShortestRepeatDelay", 200, 33, true},
                    StartCase{"QuickerThanARepeatDelay", 199, 33, false},
                    StartCase{"TwoQuickTaps", 100, 55, false},
                    StartCase{"TwoRepeatSpacings", 40, 55, true},
                    StartCase{"ShortAfterALongerSpacing", 61, 40, false},
                    StartCase{"EvenButTooSlow", 61, 61, false}),
    [](const testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

// While held at 25 a second (the last repeat at 1500): a press `gap_ms`
// after the last keeps the key down only where it comes when the next
// repeat was due, 5 ms early to 10 ms late; else it is a tap.
struct BeatCase {
  const char* name;
  int64_t gap_ms;
  bool held;
};

void PrintTo(const BeatCase& c, std::ostream* os) {
  *os << c.name;
}

class Beat : public testing::TestWithParam<BeatCase> {};

TEST_P(Beat, OfAPressWhileHeldTellsARepeatFromATap) {
  const BeatCase& c = GetParam();
  KeyHold h;
  std::vector<Press> p = held("Down", 0, 660, 40, 1500);
  p.push_back({1500 + c.gap_ms, "Down"});
  const std::string s = run(h, p);
  EXPECT_EQ(held_from(s, 1500 + c.gap_ms), c.held ? "held" : "a stroke") << s;
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Beat,
    testing::Values(BeatCase{"OnTheBeat", 40, true}, BeatCase{"EarlyBy5ms", 35, true},
                    BeatCase{"EarlyBy6ms", 34, false}, BeatCase{"LateBy10ms", 50, true},
                    BeatCase{"LateBy11ms", 51, false}, BeatCase{"HalfAnIntervalLate", 60, false},
                    // Up already: the repeats have stopped.
                    BeatCase{"TwoIntervalsOn", 80, false}),
    [](const testing::TestParamInfo<BeatCase>& p) { return std::string(p.param.name); });

// The arrows, grey or on the keypad, are down while a program looks once:
// a tap is a stroke with its break at once. Other keys stay down 100 ms.
TEST(KeyHold, ArrowsAreStruckOtherKeysStayDownATap) {
  for (const char* key : {"Up", "Down", "Left", "Right", "Kp8", "Kp2", "Kp4", "Kp6"}) {
    KeyHold h;
    EXPECT_EQ(run(h, {{0, key}}), std::string("0:+") + key + " 0:-" + key);
  }
  for (const char* key : {"PgUp", "PgDn", "Home", "End", "Kp5", "Esc", "Enter"}) {
    KeyHold h;
    EXPECT_EQ(run(h, {{0, key}}), std::string("0:+") + key + " 100:-" + key);
  }
}

}  // namespace
