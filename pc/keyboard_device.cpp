/*
 * Turns timed key actions into a queue of bytes, out_, from which peek() and pop() read. Both call
 * fill() first, which makes one key code ready at a time and only when out_ is empty. A repeat can
 * thus be queued ahead of an action not yet told, so press(), release() and send_byte() call
 * retract_repeat() before they insert theirs.
 */
#include "pc/keyboard_device.h"

#include <algorithm>

namespace pc {

namespace {
template <typename Q, typename T>
void insert_sorted(Q& q, const T& item) {
  auto at = std::upper_bound(q.begin(), q.end(), item.t,
                             [](int64_t t, const T& other) { return t < other.t; });
  q.insert(at, item);
}
}  // namespace

// A repeat made ready while nothing else was known gives way to an action
// that comes before it: a key told later, in real time, as it goes up.
void Keyboard::retract_repeat(int64_t t) {
  if (out_.empty() || !out_.front().repeat || out_.front().t <= t) return;
  // Undoes fill()'s step to the following repeat. With a repeat ready for 500 ms and a release
  // told for 480 ms, next_repeat_ is 500 ms again, and fill() takes the release first, which ends
  // the hold.
  next_repeat_ = out_.front().t;
  // Nothing but that repeat is in the queue, as fill() adds only to an empty one.
  out_.clear();
}

void Keyboard::press(Key key, int64_t t) {
  retract_repeat(t);
  insert_sorted(actions_, Action{t, Action::Press, key});
  last_action_ = std::max(last_action_, t);
}

void Keyboard::release(Key key, int64_t t) {
  retract_repeat(t);
  insert_sorted(actions_, Action{t, Action::Release, key});
  last_action_ = std::max(last_action_, t);
}

void Keyboard::send_byte(uint8_t byte, int64_t t) {
  retract_repeat(t);
  insert_sorted(actions_, Action{t, Action::Byte, Key{byte, false}});
  last_action_ = std::max(last_action_, t);
}

void Keyboard::fill() const {
  while (out_.empty()) {
    // Strictly earlier: at equal times the action goes first.
    const bool repeat_due =
        holding_ && typematic_ && (actions_.empty() || next_repeat_ < actions_.front().t);
    if (repeat_due) {
      if (held_.extended) out_.push_back({next_repeat_, 0xE0, true});
      out_.push_back({next_repeat_, held_.code, true});
      next_repeat_ += TYPEMATIC_PERIOD_NS;
      return;
    }
    if (actions_.empty()) return;
    const Action a = actions_.front();
    actions_.pop_front();
    switch (a.kind) {
      case Action::Press:
        if (a.key.extended) out_.push_back({a.t, 0xE0, false});
        out_.push_back({a.t, a.key.code, false});
        holding_ = true;
        held_ = a.key;
        next_repeat_ = a.t + TYPEMATIC_DELAY_NS;
        break;
      case Action::Release:
        if (a.key.extended) out_.push_back({a.t, 0xE0, false});
        out_.push_back({a.t, static_cast<uint8_t>(a.key.code | 0x80), false});
        // Only the key held last repeats; releasing another one stops nothing.
        if (holding_ && held_ == a.key) holding_ = false;
        break;
      case Action::Byte:
        out_.push_back({a.t, a.key.code, false});
        break;
    }
  }
}

bool Keyboard::peek(int64_t& t, uint8_t& byte) const {
  fill();
  if (out_.empty()) return false;
  t = out_.front().t;
  byte = out_.front().byte;
  return true;
}

void Keyboard::pop() {
  fill();
  if (!out_.empty()) out_.pop_front();
}

bool Keyboard::idle() const {
  return out_.empty() && actions_.empty();
}

void Keyboard::clear() {
  actions_.clear();
  out_.clear();
  // Otherwise fill() would go on making repeats of the held key.
  holding_ = false;
}

}  // namespace pc
