// Where the terminal tells only presses (its own repeats among them), this
// makes up the releases. A press is a short stroke until the presses come
// as a terminal's repeat sends them: after its repeat delay, then at 20 or
// more a second. From then on the key is down until they stop.
// Pure: time is passed in.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/keyboard.h"

namespace terminal {

// A break code that comes right after the make code of its key is a
// stroke: the key is up again once a program has had one pass over it.
struct KeyChange {
  pc::Key key;
  bool down;  // make code (a press or a repeat), else break code
  friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

class KeyHold {
 public:
  // Guessed until the terminal's own repeat has been seen.
  static constexpr int64_t DEFAULT_INTERVAL_NS = 40'000'000;
  // How long a key that is struck stays down, but for an arrow: that is a
  // stroke, one pass of a program that samples the port.
  static constexpr int64_t TAP_NS = 100'000'000;
  // A terminal's first repeat comes no sooner than this after the press.
  static constexpr int64_t MIN_REPEAT_DELAY_NS = 200'000'000;
  // The widest spacing of repeats that hold a key: 20 a second and 10 ms
  // late. A person's quickest taps, 12 a second, are 83 ms apart.
  static constexpr int64_t MAX_REPEAT_GAP_NS = 60'000'000;
  // While held, a press this close to when the next repeat was due is that
  // repeat; any other is a tap (say, straight after the key was let go).
  // Where the terminal's repeats come off the beat, the window widens to
  // three times as far off as they came, up to 3/4 of an interval.
  static constexpr int64_t EARLY_NS = 5'000'000;
  static constexpr int64_t LATE_NS = 10'000'000;

  void press(pc::Key key, int64_t now, std::vector<KeyChange>& out);
  void expire(int64_t now, std::vector<KeyChange>& out);
  void release_all(std::vector<KeyChange>& out);
  int64_t deadline() const;  // INT64_MAX when no key is down

  // How long a key stays down after each of its repeats: under two
  // repeat intervals, so it stops soon after the repeats do.
  int64_t repeat_hold_ns() const;

  // The arrows: a program samples them as held. Others are strokes.
  static bool is_motion_key(pc::Key key);

 private:
  void make(pc::Key key, int64_t until, std::vector<KeyChange>& out);
  void learn(int64_t gap);
  void learn_lateness(int64_t late);
  bool starts_repeating(int64_t gap) const;
  // The repeat's time this press keeps to, or -1: off the beat.
  int64_t on_beat(int64_t now) const;

  bool down_ = false;
  bool held_ = false;   // down_ by the terminal's repeat, not as a stroke
  bool known_ = false;  // key_ and last_ tell the last press
  pc::Key key_{0, false};
  int64_t last_ = 0;
  int64_t gap_ = -1;  // from the press of key_ before last_; -1 none
  int64_t deadline_ = 0;
  int64_t interval_ = 0;
  // The repeat of key_ under way: when its last repeat was due, and whether
  // one press since came off the beat (a late repeat, or a tap).
  bool repeating_ = false;
  bool off_beat_ = false;
  int64_t beat_ = 0;
  int64_t first_ = 0;  // the repeat that began it, and repeats since
  int64_t beats_ = 0;
  int64_t off_at_ = 0;      // when the press off the beat came
  int64_t late_ = LATE_NS;  // how late a repeat may come
};

}  // namespace terminal
