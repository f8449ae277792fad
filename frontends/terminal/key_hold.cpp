#include "frontends/terminal/key_hold.h"

#include <algorithm>
#include <limits>

namespace vt {

namespace {
constexpr int64_t MS = 1'000'000;
// A repeat gap longer than this is a new press, not the terminal's repeat.
constexpr int64_t MAX_INTERVAL_NS = 200 * MS;
constexpr int64_t MIN_INTERVAL_NS = 5 * MS;
constexpr int64_t MAX_DELAY_NS = 2'000 * MS;
}  // namespace

bool KeyHold::is_motion_key(pc::Key key) {
  // The arrows, grey or on the keypad, scroll for as long as they are down.
  // PgUp and PgDn are struck: a held one would turn a tap into two pages.
  switch (key.code) {
    case 0x48:
    case 0x4B:
    case 0x4D:
    case 0x50:
      return true;
    default:
      return false;
  }
}

int64_t KeyHold::first_hold_ns() const {
  // Past the repeat delay, with room for a late repeat over a slow link.
  return delay_ + std::max<int64_t>(60 * MS, delay_ / 8);
}

int64_t KeyHold::repeat_hold_ns() const {
  return interval_ + std::max<int64_t>(30 * MS, interval_ / 2);
}

void KeyHold::press(pc::Key key, int64_t now, std::vector<KeyChange>& out) {
  if (down_ && key == key_) {
    // The terminal's repeat (or the same key struck again; it cannot tell).
    const int64_t gap = now - last_;
    const bool steady = gap >= MIN_INTERVAL_NS && gap <= MAX_INTERVAL_NS;
    if (repeats_ == 0) {
      observed_delay_ = gap;
      if (candidate_delay_ > 0 && steady) {
        delay_ = candidate_delay_;
        interval_ = gap;
      }
      candidate_delay_ = 0;
    } else if (steady) {
      interval_ = repeats_ == 1 ? gap : (interval_ * 3 + gap) / 4;
      // A steady repeat after a longer first gap: that gap was the delay.
      if (repeats_ == 1 && observed_delay_ > 2 * gap && observed_delay_ <= MAX_DELAY_NS) {
        delay_ = observed_delay_;
      }
    }
    ++repeats_;
    last_ = now;
    deadline_ = now + (motion_ ? repeat_hold_ns() : std::max(repeat_hold_ns(), TAP_NS));
    out.push_back({key, true});
    return;
  }
  if (down_) out.push_back({key_, false});
  // The same motion key again soon after it was let go: perhaps its first
  // repeat, later than we guessed. Confirmed when more repeats follow.
  candidate_delay_ = 0;
  if (timed_out_ && key == timed_out_key_ && now - timed_out_press_ <= MAX_DELAY_NS) {
    candidate_delay_ = now - timed_out_press_;
  }
  timed_out_ = false;
  down_ = true;
  key_ = key;
  motion_ = is_motion_key(key);
  pressed_at_ = last_ = now;
  repeats_ = 0;
  deadline_ = now + (motion_ ? first_hold_ns() : TAP_NS);
  out.push_back({key, true});
}

void KeyHold::expire(int64_t now, std::vector<KeyChange>& out) {
  if (!down_ || now < deadline_) return;
  down_ = false;
  out.push_back({key_, false});
  timed_out_ = motion_ && repeats_ == 0;
  timed_out_key_ = key_;
  timed_out_press_ = pressed_at_;
}

void KeyHold::release_all(std::vector<KeyChange>& out) {
  if (down_) out.push_back({key_, false});
  down_ = false;
  timed_out_ = false;
}

int64_t KeyHold::deadline() const {
  return down_ ? deadline_ : std::numeric_limits<int64_t>::max();
}

}  // namespace vt
