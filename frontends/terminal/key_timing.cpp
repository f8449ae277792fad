#include "frontends/terminal/key_timing.h"

#include <algorithm>

#include "pc/clock.h"

namespace terminal {

namespace {
// A press and its release can come in one read; a program that samples the
// port once a frame must still see the key down: a frame and a little.
constexpr int64_t MIN_DOWN_NS = 15'000'000;
constexpr int64_t MIN_STROKE_NS = 2'000'000;
// A stroke's make code comes at least this long before a retrace: the time
// for its interrupt and the program's next look at the port.
constexpr int64_t STROKE_LEAD_NS = 1'000'000;

int64_t next_retrace(int64_t t) {
  return pc::frame_start_ns(pc::frame_at_ns(t) + 1);
}
}  // namespace

void KeyTiming::release_all() {
  changes_.clear();
  hold_.release_all(changes_);
  apply(changes_);
  exact_.each_down([&](pc::Key key) { exact_key(key, false); });
}

void KeyTiming::apply(const std::vector<KeyChange>& changes, int64_t due) {
  pc::Keyboard& k = machine_.keyboard();
  const int64_t at = due == NOW ? machine_.input_time() : std::max(due, machine_.now());
  for (size_t i = 0; i < changes.size(); ++i) {
    const KeyChange& c = changes[i];
    // Keys read together go to the PC one after another, each make code
    // there long enough for a program to read it once.
    int64_t t = std::max(at, last_change_ + (last_was_make_ ? MIN_STROKE_NS : 0));
    if (c.down && i + 1 < changes.size() && changes[i + 1] == KeyChange{c.key, false}) {
      // A stroke: a program that looks at the port between retraces, and
      // acts on a key once a frame, sees it down on exactly one pass. It
      // goes down clear of a retrace, and up at the next one.
      if (next_retrace(t) - t < STROKE_LEAD_NS) t = next_retrace(t);
      k.press(c.key, t);
      last_change_ = next_retrace(t);
      last_was_make_ = false;
      k.release(c.key, last_change_);
      ++i;
      continue;
    }
    last_change_ = t;
    last_was_make_ = c.down;
    if (c.down) {
      k.press(c.key, t);
    } else {
      k.release(c.key, t);
    }
  }
}

void KeyTiming::exact_key(pc::Key key, bool down) {
  if (down) {
    exact_.press(key, {}, machine_.input_time(), machine_.keyboard());
  } else {
    exact_.release(key, MIN_DOWN_NS, machine_.input_time(), machine_.keyboard());
  }
}

bool KeyTiming::deliver(const std::vector<Event>& events, int64_t now) {
  bool any = false;
  for (const Event& e : events) {
    if (e.type != Event::Type::Key) continue;  // a late answer to a question
    any = true;
    changes_.clear();
    if (log_ != nullptr && e.exact) {
      // When each key event came in: how long the terminal said a key was down.
      static constexpr const char* kAction[] = {"press", "repeat", "release"};
      std::fprintf(log_, "key %lld %s %s%02x\n", static_cast<long long>(now),
                   kAction[static_cast<int>(e.action)], e.key.extended ? "e0" : "", e.key.code);
    }
    if (e.exact) {
      hold_.release_all(changes_);
      apply(changes_);
      exact_key(e.key, e.action != KeyAction::Release);
    } else {
      hold_.press(e.key, now, changes_);
      apply(changes_);
    }
  }
  return any;
}

bool KeyTiming::expire(int64_t now) {
  if (now < hold_.deadline()) return false;
  // A made-up release is due when the hold ran out, not when a late
  // wake-up saw it: a busy host must not keep a tap down for two frames.
  const int64_t due = machine_.machine_time(hold_.deadline());
  changes_.clear();
  hold_.expire(now, changes_);
  apply(changes_, due);
  return !changes_.empty();
}

}  // namespace terminal
