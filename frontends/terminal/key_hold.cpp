#include "frontends/terminal/key_hold.h"

#include <algorithm>
#include <limits>

namespace vt {

namespace {
constexpr int64_t MS = 1'000'000;
// Repeats a busy terminal passed on together tell nothing of the interval.
constexpr int64_t MIN_INTERVAL_NS = 5 * MS;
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

int64_t KeyHold::repeat_gap_ns() const {
  if (interval_ == 0) return MAX_REPEAT_GAP_NS;
  return std::clamp(interval_ * 3 / 2, MIN_REPEAT_GAP_NS, MAX_REPEAT_GAP_NS);
}

int64_t KeyHold::repeat_hold_ns() const {
  const int64_t interval = interval_ == 0 ? DEFAULT_INTERVAL_NS : interval_;
  return std::max(interval * 7 / 4, interval + 10 * MS);
}

void KeyHold::learn(int64_t gap) {
  if (gap < MIN_INTERVAL_NS) return;
  interval_ = interval_ == 0 ? gap : (interval_ * 3 + gap) / 4;
}

void KeyHold::make(pc::Key key, int64_t until, std::vector<KeyChange>& out) {
  down_ = true;
  deadline_ = until;
  out.push_back({key, true});
}

void KeyHold::press(pc::Key key, int64_t now, std::vector<KeyChange>& out) {
  const bool same = known_ && key == key_;
  const int64_t gap = now - last_;
  if (same && ((held_ && down_) || gap <= repeat_gap_ns())) {
    // Held, or proven held by this press coming at a repeat's spacing: the
    // key stays down until the next repeat would be overdue.
    learn(gap);
    held_ = true;
    last_ = now;
    make(key, now + repeat_hold_ns(), out);
    return;
  }
  // A tap, however long after the last: one stroke. The terminal's first
  // repeat looks the same, and is one until the next one follows.
  if (down_) out.push_back({key_, false});
  known_ = true;
  held_ = false;
  key_ = key;
  last_ = now;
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
  held_ = false;
  out.push_back({key_, false});
}

void KeyHold::release_all(std::vector<KeyChange>& out) {
  if (down_) out.push_back({key_, false});
  down_ = false;
  held_ = false;
  known_ = false;
}

int64_t KeyHold::deadline() const {
  return down_ ? deadline_ : std::numeric_limits<int64_t>::max();
}

}  // namespace vt
