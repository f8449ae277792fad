#include "frontends/terminal/key_hold.h"

#include <algorithm>
#include <limits>

namespace vt {

namespace {
constexpr int64_t MS = 1'000'000;
// A gap between presses of one key longer than this is no repeat interval.
constexpr int64_t MAX_INTERVAL_NS = 200 * MS;
constexpr int64_t MIN_INTERVAL_NS = 5 * MS;
// Repeat delays terminals use, before one has been seen.
constexpr int64_t MIN_DELAY_NS = 150 * MS;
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

int64_t KeyHold::repeat_hold_ns() const {
  return std::max(interval_ * 7 / 4, interval_ + 10 * MS);
}

bool KeyHold::looks_like_delay(int64_t gap) const {
  // The second press of a key comes after the terminal's repeat delay if
  // it is a repeat; once that delay is known, only then.
  if (delay_ > 0) return gap >= delay_ * 3 / 4 && gap <= delay_ * 3 / 2;
  return gap >= MIN_DELAY_NS && gap <= MAX_DELAY_NS;
}

void KeyHold::make(pc::Key key, int64_t until, std::vector<KeyChange>& out) {
  down_ = true;
  deadline_ = until;
  out.push_back({key, true});
}

void KeyHold::press(pc::Key key, int64_t now, std::vector<KeyChange>& out) {
  const bool same = known_ && key == key_;
  const int64_t gap = now - last_;
  if (same && repeats_ > 0 && gap <= MAX_INTERVAL_NS) {
    // The repeat goes on: the key stays down. Repeats a busy terminal
    // passed on together tell nothing of the interval.
    if (gap < MIN_INTERVAL_NS) {
    } else if (repeats_ == 1) {
      interval_ = gap;
      delay_ = first_gap_;  // the first gap was the delay, now that repeats follow
    } else {
      interval_ = (interval_ * 3 + gap) / 4;
    }
    ++repeats_;
    last_ = now;
    make(key, now + repeat_hold_ns(), out);
    return;
  }
  if (same && repeats_ == 0 && looks_like_delay(gap)) {
    // Perhaps the first repeat: down until the next one would be overdue.
    repeats_ = 1;
    first_gap_ = gap;
    last_ = now;
    make(key, now + std::max(repeat_hold_ns(), is_motion_key(key) ? 0 : TAP_NS), out);
    return;
  }
  if (down_) out.push_back({key_, false});
  known_ = true;
  key_ = key;
  last_ = now;
  repeats_ = 0;
  if (is_motion_key(key)) {
    down_ = false;
    out.push_back({key, true});
    out.push_back({key, false});
    return;
  }
  make(key, now + TAP_NS, out);
}

void KeyHold::expire(int64_t now, std::vector<KeyChange>& out) {
  if (!down_ || now < deadline_) return;
  down_ = false;
  out.push_back({key_, false});
}

void KeyHold::release_all(std::vector<KeyChange>& out) {
  if (down_) out.push_back({key_, false});
  down_ = false;
  known_ = false;
  repeats_ = 0;
}

int64_t KeyHold::deadline() const {
  return down_ ? deadline_ : std::numeric_limits<int64_t>::max();
}

}  // namespace vt
