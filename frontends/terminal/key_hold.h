// Where the terminal tells only presses (its own repeats among them), this
// makes up the releases. A press is a short stroke until the presses come
// at the spacing of a repeat; from then on the key is down until they stop.
// Pure: time is passed in.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/keyboard.h"

namespace vt {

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
  // A terminal repeats 25 to 50 times a second, never slower than about
  // 10; a person's taps, even quick ones, come further apart.
  static constexpr int64_t MAX_REPEAT_GAP_NS = 110'000'000;
  static constexpr int64_t MIN_REPEAT_GAP_NS = 50'000'000;

  void press(pc::Key key, int64_t now, std::vector<KeyChange>& out);
  void expire(int64_t now, std::vector<KeyChange>& out);
  void release_all(std::vector<KeyChange>& out);
  int64_t deadline() const;  // INT64_MAX when no key is down

  // The terminal's repeat interval as learnt (0: none seen yet).
  int64_t interval_ns() const { return interval_; }
  // The widest gap between two presses of a key that makes the second a
  // repeat: half an interval late, once the interval is known.
  int64_t repeat_gap_ns() const;
  // How long a key stays down after each of its repeats: under two
  // repeat intervals, so it stops soon after the repeats do.
  int64_t repeat_hold_ns() const;

  // The arrows: a program samples them as held. Others are strokes.
  static bool is_motion_key(pc::Key key);

 private:
  void make(pc::Key key, int64_t until, std::vector<KeyChange>& out);
  void learn(int64_t gap);

  bool down_ = false;
  bool held_ = false;   // down_ by the terminal's repeat, not as a stroke
  bool known_ = false;  // key_ and last_ tell the last press
  pc::Key key_{0, false};
  int64_t last_ = 0;
  int64_t deadline_ = 0;
  int64_t interval_ = 0;
};

}  // namespace vt
