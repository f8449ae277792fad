// The host's keys on the PC's keyboard, in machine time. A key goes down
// where input that comes in now takes effect, and up as long after its press
// as the host says it was down, however late either event was read; each
// key's events reach the PC in the order they came. The machine's times are
// passed in, so that a bare keyboard can be tested with it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pc/keyboard.h"

namespace frontends {

// Stamp: the host's own time of a press, which the front-end measures the
// key's hold from when the release comes.
template <typename Stamp>
class HostKeys {
 public:
  // The key went down; input_time is the machine's (Machine::input_time).
  // It goes down no sooner than `after_up_ns` after its last release.
  void press(pc::Key key, const Stamp& stamp, int64_t input_time, pc::Keyboard& keyboard,
             int64_t after_up_ns = 0) {
    Down& d = at(key);
    d.down = true;
    d.at = std::max({input_time, d.last, d.up + after_up_ns});
    d.last = d.at;
    d.stamp = stamp;
    keyboard.press(key, d.at);
  }
  // The stamp of the key's last press.
  const Stamp& pressed(pc::Key key) const { return at(key).stamp; }
  // The earliest machine time a press of the key can go down at.
  int64_t free_at(pc::Key key, int64_t after_up_ns = 0) const {
    const Down& d = at(key);
    return std::max(d.last, d.up + after_up_ns);
  }
  // The key came up after `held_ns` down; it goes up no earlier than
  // `not_before` (machine time).
  void release(pc::Key key, int64_t held_ns, int64_t not_before, pc::Keyboard& keyboard) {
    Down& d = at(key);
    d.down = false;
    d.last = std::max({not_before, d.last, d.at + held_ns});
    d.up = d.last;
    keyboard.release(key, d.last);
  }
  // The key's last release, still to come, comes at `up` instead (machine
  // time, after its press): the hold is longer or shorter. False once the
  // release has gone to the PC, or if the key is down.
  bool move_release(pc::Key key, int64_t up, pc::Keyboard& keyboard) {
    Down& d = at(key);
    if (d.down || up <= d.at || !keyboard.take_back_release(key, d.up)) return false;
    d.last = d.up = up;
    keyboard.release(key, up);
    return true;
  }
  // Machine time of the key's last release.
  int64_t released(pc::Key key) const { return at(key).up; }
  // fn(key) for every key that is down.
  template <typename Fn>
  void each_down(Fn fn) const {
    for (int e = 0; e < 2; ++e) {
      for (int code = 0; code < 128; ++code) {
        if (keys_[e][code].down) fn(pc::Key{static_cast<uint8_t>(code), e == 1});
      }
    }
  }

 private:
  struct Down {
    bool down = false;
    int64_t at = 0;    // machine time of the last press
    int64_t up = 0;    // of the last release
    int64_t last = 0;  // of the key's last event sent
    Stamp stamp{};
  };
  Down& at(pc::Key key) { return keys_[key.extended][key.code & 0x7F]; }
  const Down& at(pc::Key key) const { return keys_[key.extended][key.code & 0x7F]; }

  Down keys_[2][128] = {};
};

}  // namespace frontends
