// Where the terminal tells only presses (its own repeats among them), this
// makes up the releases: a key is down from its press until its repeats stop
// coming. Pure: time is passed in.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/keyboard_device.h"

namespace vt {

struct KeyChange {
  pc::Key key;
  bool down;  // make code (a press or a repeat), else break code
  friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

class KeyHold {
 public:
  // Guesses until the terminal's own repeat has been seen.
  static constexpr int64_t DEFAULT_DELAY_NS = 500'000'000;
  static constexpr int64_t DEFAULT_INTERVAL_NS = 40'000'000;
  // How long a key that is struck, not held, stays down.
  static constexpr int64_t TAP_NS = 100'000'000;

  void press(pc::Key key, int64_t now, std::vector<KeyChange>& out);
  void expire(int64_t now, std::vector<KeyChange>& out);
  void release_all(std::vector<KeyChange>& out);
  int64_t deadline() const;  // INT64_MAX when no key is down

  // What has been learnt of the terminal's repeat.
  int64_t delay_ns() const { return delay_; }
  int64_t interval_ns() const { return interval_; }
  // How long a motion key stays down after its press, and after a repeat.
  int64_t first_hold_ns() const;
  int64_t repeat_hold_ns() const;

  // Keys a program samples as held (scrolling while down); a press of one
  // is taken as held until the first repeat is overdue. Others are strokes.
  static bool is_motion_key(pc::Key key);

 private:
  bool down_ = false;
  pc::Key key_{0, false};
  bool motion_ = false;
  int64_t pressed_at_ = 0;
  int64_t last_ = 0;
  int repeats_ = 0;
  int64_t observed_delay_ = 0;
  int64_t deadline_ = 0;

  int64_t delay_ = DEFAULT_DELAY_NS;
  int64_t interval_ = DEFAULT_INTERVAL_NS;

  // A motion key let go for lack of a repeat, in case its repeat was just late.
  bool timed_out_ = false;
  pc::Key timed_out_key_{0, false};
  int64_t timed_out_press_ = 0;
  int64_t candidate_delay_ = 0;
};

}  // namespace vt
