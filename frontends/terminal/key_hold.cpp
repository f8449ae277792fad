#include "frontends/terminal/key_hold.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "pc/keys.h"

namespace terminal {

namespace {
constexpr int64_t MS = 1'000'000;
// Repeats a busy terminal passed on together tell nothing of the interval.
constexpr int64_t MIN_INTERVAL_NS = 5 * MS;
// How far the beat follows a repeat that comes late: enough for the error
// of the learnt interval, not for a late one to shift the beat.
constexpr int64_t FOLLOW_NS = 2 * MS;
}  // namespace

bool KeyHold::is_motion_key(pc::Key key) {
  // The arrows, grey or on the keypad, scroll for as long as they are down.
  // PgUp and PgDn are struck: a held one would turn a tap into two pages.
  static constexpr pc::Key arrows[] = {pc::key_of("Up"), pc::key_of("Left"), pc::key_of("Right"),
                                       pc::key_of("Down")};
  return std::ranges::any_of(arrows, [&](pc::Key a) { return a.code == key.code; });
}

int64_t KeyHold::repeat_hold_ns() const {
  const int64_t interval = interval_ == 0 ? DEFAULT_INTERVAL_NS : interval_;
  return std::max(interval * 7 / 4, interval + 10 * MS);
}

void KeyHold::learn(int64_t gap) {
  if (gap < MIN_INTERVAL_NS) return;
  interval_ = interval_ == 0 ? gap : (interval_ * 3 + gap) / 4;
}

void KeyHold::learn_lateness(int64_t late) {
  // Slowly back to the least once the terminal keeps time again.
  late_ = std::clamp(std::max(late_ * 15 / 16, 3 * std::abs(late)), LATE_NS,
                     std::max(LATE_NS, interval_ * 3 / 4));
}

bool KeyHold::starts_repeating(int64_t gap) const {
  // A repeat's spacing, after the repeat delay (the press, then the first
  // repeat, then this) or after another repeat's spacing. Taps 12 a second,
  // however uneven, are neither: two spacings of theirs add up to at least
  // 2 x 83 - 30 ms.
  if (gap < MIN_INTERVAL_NS || gap > MAX_REPEAT_GAP_NS || gap_ < 0) return false;
  return gap_ >= MIN_REPEAT_DELAY_NS || gap_ <= MAX_REPEAT_GAP_NS;
}

int64_t KeyHold::on_beat(int64_t now) const {
  // The next repeat, or the one after where the last press was off the beat.
  const int64_t k = std::max<int64_t>(1, (now - beat_ + interval_ / 2) / interval_);
  if (k > (off_beat_ ? 2 : 1)) return -1;
  const int64_t due = beat_ + k * interval_;
  return now >= due - (late_ - LATE_NS + EARLY_NS) && now <= due + late_ ? due : -1;
}

void KeyHold::make(pc::Key key, int64_t until, std::vector<KeyChange>& out) {
  down_ = true;
  deadline_ = until;
  out.push_back({key, true});
}

void KeyHold::press(pc::Key key, int64_t now, std::vector<KeyChange>& out) {
  const bool same = known_ && key == key_;
  const int64_t gap = now - last_;
  if (!same || now > beat_ + 2 * interval_ + late_) repeating_ = false;
  if (same && held_ && down_ && gap < MIN_INTERVAL_NS) {
    // Repeats a busy terminal passed on together.
    last_ = now;
    make(key, now + repeat_hold_ns(), out);
    return;
  }
  bool repeat = false;
  if (same && repeating_) {
    const int64_t due = on_beat(now);
    if (due >= 0 || (off_beat_ && gap <= MAX_REPEAT_GAP_NS)) {
      if (off_beat_) {
        // The press off the beat was this terminal's repeat, passed on late
        // or early: this one follows it at a repeat's spacing.
        learn_lateness(off_at_ - (beat_ + interval_));
        const int64_t k = std::max<int64_t>(1, (now - beat_ + interval_ / 2) / interval_);
        beat_ = due >= 0 ? std::min(now, due + FOLLOW_NS) : beat_ + k * interval_;
        beats_ = std::max(beats_ + 1, (beat_ - first_ + interval_ / 2) / interval_);
      } else {
        // The interval over the whole repeat: what one repeat passed on
        // late or early does to it shrinks as the repeat goes on.
        beat_ = std::min(now, due + FOLLOW_NS);
        interval_ = (beat_ - first_) / ++beats_;
        learn_lateness(now - due);
      }
      off_beat_ = false;
      repeat = true;
    } else if (!off_beat_) {
      // A tap straight after the key was let go, or a repeat passed on
      // late: a stroke, and the next repeat holds it again.
      off_beat_ = true;
      off_at_ = now;
    }
  } else if (same && starts_repeating(gap)) {
    learn(gap);
    repeating_ = true;
    off_beat_ = false;
    beat_ = first_ = now;
    beats_ = 0;
    repeat = true;
  }
  gap_ = same ? gap : -1;
  last_ = now;
  if (repeat) {
    // The key stays down until the next repeat would be overdue.
    held_ = true;
    make(key, now + repeat_hold_ns(), out);
    return;
  }
  // A tap, however long after the last: one stroke. The terminal's first
  // repeat looks the same, and is one until the next one follows.
  if (down_) out.push_back({key_, false});
  known_ = true;
  held_ = false;
  key_ = key;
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
  known_ = false;  // and so no repeat under way
}

int64_t KeyHold::deadline() const {
  return down_ ? deadline_ : std::numeric_limits<int64_t>::max();
}

}  // namespace terminal
