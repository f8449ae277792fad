// Where the terminal tells only presses (its own repeats among them), this
// makes up the releases. A press alone is a short stroke; once the presses
// come as the terminal's repeat, the key is down until they stop. Pure:
// time is passed in.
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

  void press(pc::Key key, int64_t now, std::vector<KeyChange>& out);
  void expire(int64_t now, std::vector<KeyChange>& out);
  void release_all(std::vector<KeyChange>& out);
  int64_t deadline() const;  // INT64_MAX when no key is down

  // What has been learnt of the terminal's repeat (0: no delay seen yet).
  int64_t delay_ns() const { return delay_; }
  // How long a key stays down after each of its repeats: under two
  // repeat intervals, so it stops soon after the repeats do.
  int64_t repeat_hold_ns() const;

  // The arrows: a program samples them as held. Others are strokes.
  static bool is_motion_key(pc::Key key);

 private:
  bool looks_like_delay(int64_t gap) const;
  void make(pc::Key key, int64_t until, std::vector<KeyChange>& out);

  bool down_ = false;
  bool known_ = false;  // key_ and last_ tell the last press
  pc::Key key_{0, false};
  int64_t last_ = 0;
  int repeats_ = 0;
  int64_t first_gap_ = 0;
  int64_t deadline_ = 0;

  int64_t delay_ = 0;
  int64_t interval_ = DEFAULT_INTERVAL_NS;
};

}  // namespace vt
