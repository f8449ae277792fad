// Made-up releases for terminals that only tell presses: when each make and
// break code goes out, over presses timed as a terminal's repeat sends them.
#include "frontends/terminal/key_hold.h"

#include <gtest/gtest.h>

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

TEST(KeyHold, TapOfACursorKeyIsDownUntilTheRepeatWouldHaveCome) {
  KeyHold h;
  // The guessed 500 ms delay and an eighth of it for a late repeat.
  EXPECT_EQ(h.first_hold_ns(), 562'500'000);
  EXPECT_EQ(run(h, {{0, "Down"}}), "0:+Down 562:-Down");
}

TEST(KeyHold, HeldKeyStaysDownThroughTheRepeatDelay) {
  KeyHold h;
  // 500 ms delay, 30 repeats a second: one make, no break until the end.
  const std::string s = run(h, held("Down", 0, 500, 33, 2000));
  EXPECT_EQ(makes_and_breaks_only(s), "0:+Down " + std::to_string(1985 + 33 + 30) + ":-Down") << s;
}

TEST(KeyHold, LearnsAShorterRepeatDelay) {
  KeyHold h;
  run(h, held("Up", 0, 250, 30, 1000));
  EXPECT_EQ(h.delay_ns(), 250 * MS);
  // A tap now lasts just past 250 ms.
  const std::string s = run(h, {{5000, "Up"}}, 20'000);
  // 250 ms and at least 60 ms for a late repeat.
  EXPECT_EQ(s, "5000:+Up 5310:-Up");
  EXPECT_EQ(h.first_hold_ns(), 310 * MS);
}

TEST(KeyHold, LearnsALongerRepeatDelayFromOneStutter) {
  KeyHold h;
  // 660 ms delay: the guess lets go before the first repeat...
  const std::string first = makes_and_breaks_only(run(h, held("Down", 0, 660, 40, 900)));
  EXPECT_EQ(first, "0:+Down 562:-Down 660:+Down 970:-Down");
  EXPECT_EQ(h.delay_ns(), 660 * MS);
  // ...and the next hold has no gap.
  const std::string second = makes_and_breaks_only(run(h, held("Down", 5000, 660, 40, 6000)));
  EXPECT_EQ(second, "5000:+Down " + std::to_string(5980 + 40 + 30) + ":-Down") << second;
}

TEST(KeyHold, StrokeKeysAreShortAndRepeatAsTyped) {
  KeyHold h;
  EXPECT_EQ(run(h, {{0, "Esc"}}), "0:+Esc 100:-Esc");
  // A page key struck once moves one page: it is up before the page is drawn.
  EXPECT_EQ(run(h, {{500, "PgDn"}}), "500:+PgDn 600:-PgDn");
  EXPECT_EQ(run(h, {{800, "Home"}}), "800:+Home 900:-Home");
  EXPECT_EQ(run(h, {{1000, "Enter"}, {1050, "Enter"}}), "1000:+Enter 1050:+Enter 1150:-Enter");
}

TEST(KeyHold, AnotherKeyLetsTheHeldOneGo) {
  KeyHold h;
  EXPECT_EQ(run(h, {{0, "Down"}, {200, "Esc"}}), "0:+Down 200:-Down 200:+Esc 300:-Esc");
}

}  // namespace
