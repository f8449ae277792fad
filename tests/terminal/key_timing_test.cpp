// The terminal's keys on the PC: when each make and break code reaches the
// keyboard, in machine time, for keys read as a terminal sends them. The
// keyboard is a bare one, on a clock the test sets.
#include "frontends/terminal/key_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/keys.h"

namespace {

using terminal::Event;
using terminal::KeyAction;
using terminal::KeyHold;
using terminal::KeyTiming;

constexpr int64_t MS = 1'000'000;
constexpr int64_t TAP = KeyHold::TAP_NS;

// The PC's keyboard and clock, set by the test: the host's time is the
// machine's, but for how long the machine stood still before; the
// machine's now is where the program is, ahead of the host or behind it.
class FakeMachine final : public pc::MachineView {
 public:
  FakeMachine() { keyboard_.set_typematic(false); }  // the terminal repeats keys itself
  pc::Keyboard& keyboard() override { return keyboard_; }
  int64_t now() const override { return now_; }
  int64_t machine_time(int64_t host) const override { return host - stood_; }
  int64_t host_time(int64_t machine) const override { return machine + stood_; }
  int64_t input_time() const override { return std::max(machine_time(host_), now_); }
  void hold_clock(int64_t ns) override { stood_ += ns; }

  // The host's time is `host`, and the machine's now `lead` ahead of it.
  void at(int64_t host, int64_t lead) {
    host_ = host;
    now_ = machine_time(host) + lead;
  }

 private:
  pc::Keyboard keyboard_;
  int64_t host_ = 0;
  int64_t now_ = 0;
  int64_t stood_ = 0;
};

// A key the PC's keyboard sent: when (machine time), which, make or break.
struct Sent {
  int64_t t;
  std::string key;
  bool down;
  friend bool operator==(const Sent&, const Sent&) = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << (s.down ? "+" : "-") << s.key << " at " << s.t << " ns";
}

// Everything the keyboard has to send, the grey keys' E0h folded in.
std::vector<Sent> sent(pc::Keyboard& keyboard) {
  std::vector<Sent> out;
  bool extended = false;
  int64_t t = 0;
  uint8_t byte = 0;
  while (keyboard.peek(t, byte)) {
    keyboard.pop();
    if (byte == 0xE0) {
      extended = true;
      continue;
    }
    const char* name = pc::key_name(pc::Key{static_cast<uint8_t>(byte & 0x7F), extended});
    out.push_back({t, name != nullptr ? name : "?", (byte & 0x80) == 0});
    extended = false;
  }
  return out;
}

Event key_event(const char* name, bool exact, KeyAction action) {
  Event e;
  e.type = Event::Type::Key;
  pc::find_key(name, e.key);
  e.exact = exact;
  e.action = action;
  return e;
}

// A key read from a terminal that tells presses alone, and from one that
// also tells releases.
Event pressed(const char* name) {
  return key_event(name, false, KeyAction::Press);
}
Event told(const char* name, KeyAction action) {
  return key_event(name, true, action);
}

// What the front-end does with the keys, at host time `host`.
struct Step {
  enum Kind {
    Read,   // the keys read together
    Wake,   // a wake-up: the made-up releases that are due
    LetGo,  // every key up (the terminal is given back)
  } kind;
  int64_t host;
  std::vector<Event> keys = {};
  // The machine's now less the host's: ahead where the program runs ahead,
  // behind where the host woke late from the machine's wait.
  int64_t lead = 0;
};

// Halfway through frame n, clear of either retrace; and frame n's retrace.
int64_t mid(int64_t n) {
  return (pc::frame_start_ns(n) + pc::frame_start_ns(n + 1)) / 2;
}
int64_t retrace(int64_t n) {
  return pc::frame_start_ns(n);
}

const int64_t M = mid(10);
const int64_t R = retrace(11);  // the retrace after M

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<Sent> expected;
  int64_t stood = 0;  // the machine stood still this long before
};

TEST(KeyTiming, TheKeysReachThePcWhenAProgramCanSeeThem) {
  const std::vector<Case> cases = {
      {"a letter goes down as it is read and up a tap later",
       {{Step::Read, M, {pressed("A")}}, {Step::Wake, M + TAP}},
       {{M, "A", true}, {M + TAP, "A", false}}},
      {"a tap's release that a busy host wakes late for comes a tap after its press all the same",
       {{Step::Read, M, {pressed("A")}}, {Step::Wake, M + TAP + 150 * MS, {}, -160 * MS}},
       {{M, "A", true}, {M + TAP, "A", false}}},
      {"a wake before the tap is over lets nothing go",
       {{Step::Read, M, {pressed("A")}}, {Step::Wake, M + TAP - 1}},
       {{M, "A", true}}},
      {"an arrow is one pass: down as it is read, up at the next retrace",
       {{Step::Read, M, {pressed("Down")}}},
       {{M, "Down", true}, {R, "Down", false}}},
      {"an arrow read less than 1 ms before a retrace goes down at it, up at the one after",
       {{Step::Read, R - MS / 2, {pressed("Down")}}},
       {{R, "Down", true}, {retrace(12), "Down", false}}},
      {"an arrow read 1 ms before a retrace goes down at once",
       {{Step::Read, R - MS, {pressed("Down")}}},
       {{R - MS, "Down", true}, {R, "Down", false}}},
      {"two arrows read together are two passes, a frame apart",
       {{Step::Read, M, {pressed("Down"), pressed("Down")}}},
       {{M, "Down", true}, {R, "Down", false}, {R, "Down", true}, {retrace(12), "Down", false}}},
      {"two letters read together: the second 2 ms after the first, which comes up then",
       {{Step::Read, M, {pressed("A"), pressed("B")}}, {Step::Wake, M + TAP}},
       {{M, "A", true}, {M + 2 * MS, "A", false}, {M + 2 * MS, "B", true}, {M + TAP, "B", false}}},
      {"a key whose press and release come in one read stays down a frame and a little",
       {{Step::Read, M, {told("A", KeyAction::Press), told("A", KeyAction::Release)}}},
       {{M, "A", true}, {M + 15 * MS, "A", false}}},
      {"a key whose release the terminal tells comes up when that is read",
       {{Step::Read, M, {told("Up", KeyAction::Press)}},
        {Step::Read, M + 200 * MS, {told("Up", KeyAction::Release)}}},
       {{M, "Up", true}, {M + 200 * MS, "Up", false}}},
      {"the terminal's repeat of such a key is a make code again",
       {{Step::Read, M, {told("A", KeyAction::Press)}},
        {Step::Read, M + 500 * MS, {told("A", KeyAction::Repeat)}},
        {Step::Read, M + 600 * MS, {told("A", KeyAction::Release)}}},
       {{M, "A", true}, {M + 500 * MS, "A", true}, {M + 600 * MS, "A", false}}},
      {"a key the terminal tells releases of lets a made-up hold go first",
       {{Step::Read, M, {pressed("A")}}, {Step::Read, M + 10 * MS, {told("B", KeyAction::Press)}}},
       {{M, "A", true}, {M + 10 * MS, "A", false}, {M + 10 * MS, "B", true}}},
      {"letting go brings up made-up holds and told keys alike, at once",
       {{Step::Read, M, {told("B", KeyAction::Press)}},
        {Step::Read, M + 5 * MS, {pressed("A")}},
        {Step::LetGo, M + 30 * MS}},
       {{M, "B", true},
        {M + 5 * MS, "A", true},
        {M + 30 * MS, "A", false},
        {M + 30 * MS, "B", false}}},
      {"a key read while the program runs ahead of the host goes down at the program's now",
       {{Step::Read, M, {pressed("A")}, MS / 2}, {Step::Wake, M + TAP}},
       {{M + MS / 2, "A", true}, {M + TAP, "A", false}}},
      {"a key read while the machine waits behind the host goes down at the host's time",
       {{Step::Read, M, {pressed("A")}, -5 * MS}, {Step::Wake, M + TAP}},
       {{M, "A", true}, {M + TAP, "A", false}}},
      {"a made-up release due before the program's now comes at its now",
       {{Step::Read, M, {pressed("A")}}, {Step::Wake, M + TAP, {}, MS / 2}},
       {{M, "A", true}, {M + TAP + MS / 2, "A", false}}},
      {"after the machine stood still, keys go by its clock, not the host's",
       {{Step::Read, M + 1000 * MS, {pressed("A")}}, {Step::Wake, M + 1000 * MS + TAP}},
       {{M, "A", true}, {M + TAP, "A", false}},
       1000 * MS},
  };
  for (const Case& c : cases) {
    FakeMachine machine;
    machine.hold_clock(c.stood);
    KeyTiming keys(machine);
    for (const Step& s : c.steps) {
      machine.at(s.host, s.lead);
      switch (s.kind) {
        case Step::Read:
          keys.deliver(s.keys, s.host);
          break;
        case Step::Wake:
          keys.expire(s.host);
          break;
        case Step::LetGo:
          keys.release_all();
          break;
      }
    }
    EXPECT_EQ(sent(machine.keyboard()), c.expected) << c.what;
  }
}

TEST(KeyTiming, SaysWhetherKeysCameAndWhenTheNextReleaseIsDue) {
  FakeMachine machine;
  KeyTiming keys(machine);
  machine.at(M, 0);
  EXPECT_EQ(keys.deadline(), std::numeric_limits<int64_t>::max());
  Event answer;
  answer.type = Event::Type::DeviceAttributes;  // a late answer to a question
  EXPECT_FALSE(keys.deliver({answer}, M));
  EXPECT_TRUE(sent(machine.keyboard()).empty());
  EXPECT_TRUE(keys.deliver({answer, pressed("A")}, M));
  EXPECT_EQ(keys.deadline(), M + TAP);
  EXPECT_FALSE(keys.expire(M + TAP - 1));
  EXPECT_TRUE(keys.expire(M + TAP));
  EXPECT_EQ(keys.deadline(), std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(keys.expire(M + 2 * TAP));
  EXPECT_EQ(sent(machine.keyboard()), (std::vector<Sent>{{M, "A", true}, {M + TAP, "A", false}}));
}

TEST(KeyTiming, LogsEachKeyEventOfATerminalThatTellsReleases) {
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  FakeMachine machine;
  KeyTiming keys(machine);
  keys.set_log(log);
  keys.deliver({told("Up", KeyAction::Press)}, 123);
  keys.deliver({told("A", KeyAction::Repeat)}, 456);
  keys.deliver({pressed("B")}, 789);  // its release is made up: nothing to tell
  keys.deliver({told("Up", KeyAction::Release)}, 1000);
  std::rewind(log);
  std::string text;
  for (int ch; (ch = std::fgetc(log)) != EOF;) text += static_cast<char>(ch);
  std::fclose(log);
  EXPECT_EQ(text, "key 123 press e048\nkey 456 repeat 1e\nkey 1000 release e048\n");
}

}  // namespace
