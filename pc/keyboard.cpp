/*
 * Turns timed key actions into a stream of timed bytes. Actions wait in a queue sorted by time;
 * peek works out the next byte without changing anything and pop consumes it, so both must try the
 * sources in the same order: the rest of a two-byte code, a due repeat, then the front action. The
 * hold that drives repeats changes when an action is popped, not when it is given.
 */
#include "pc/keyboard.h"

#include <algorithm>

namespace pc {

namespace {
template <typename Q, typename T>
void insert_sorted(Q& q, const T& item) {
  // Goes in after items of equal time, so a press and a release given in that order for the same t
  // stay in it.
  auto at = std::upper_bound(q.begin(), q.end(), item.t,
                             [](int64_t t, const T& other) { return t < other.t; });
  q.insert(at, item);
}
}  // namespace

void Keyboard::press(Key key, int64_t t) {
  insert_sorted(actions_, Action{t, Action::Press, key});
  last_action_ = std::max(last_action_, t);
}

void Keyboard::release(Key key, int64_t t) {
  insert_sorted(actions_, Action{t, Action::Release, key});
  last_action_ = std::max(last_action_, t);
}

bool Keyboard::take_back_release(Key key, int64_t t) {
  const auto at = std::find_if(actions_.begin(), actions_.end(), [&](const Action& a) {
    return a.kind == Action::Release && a.key == key && a.t == t;
  });
  if (at == actions_.end()) return false;
  actions_.erase(at);
  return true;
}

void Keyboard::send_byte(uint8_t byte, int64_t t) {
  insert_sorted(actions_, Action{t, Action::Byte, Key{byte, false}});
  last_action_ = std::max(last_action_, t);
}

bool Keyboard::repeat_due() const {
  // On a tie the queued action wins: a release at exactly next_repeat_ ends the hold with no
  // further repeat.
  return holding_ && typematic_ && (actions_.empty() || next_repeat_ < actions_.front().t);
}

bool Keyboard::peek(int64_t& t, uint8_t& byte) const {
  if (!out_.empty()) {
    t = out_.front().t;
    byte = out_.front().byte;
    return true;
  }
  if (repeat_due()) {
    t = next_repeat_;
    byte = held_.extended ? 0xE0 : held_.code;
    return true;
  }
  if (actions_.empty()) return false;
  const Action& a = actions_.front();
  t = a.t;
  if (a.kind == Action::Byte) {
    byte = a.key.code;
  } else if (a.key.extended) {
    byte = 0xE0;
  } else {
    // A release is the make code with bit 7 set: 1Ch down, 9Ch up.
    byte = a.kind == Action::Release ? static_cast<uint8_t>(a.key.code | 0x80) : a.key.code;
  }
  return true;
}

void Keyboard::pop() {
  if (!out_.empty()) {
    out_.pop_front();
    return;
  }
  if (repeat_due()) {
    // This pop consumed the E0h; the code follows with the same time, ahead of any action.
    if (held_.extended) out_.push_back({next_repeat_, held_.code});
    next_repeat_ += TYPEMATIC_PERIOD_NS;
    return;
  }
  if (actions_.empty()) return;
  const Action a = actions_.front();
  actions_.pop_front();
  switch (a.kind) {
    case Action::Press:
      if (a.key.extended) out_.push_back({a.t, a.key.code});
      holding_ = true;
      held_ = a.key;
      next_repeat_ = a.t + TYPEMATIC_DELAY_NS;
      break;
    case Action::Release:
      if (a.key.extended) out_.push_back({a.t, static_cast<uint8_t>(a.key.code | 0x80)});
      // Only the key held last repeats; releasing another one stops nothing.
      if (holding_ && held_ == a.key) holding_ = false;
      break;
    case Action::Byte:
      break;
  }
}

void Keyboard::move_back(int64_t after, int64_t by) {
  // All by the same, so that every hold keeps its length: no further than
  // the first of them to `after`.
  int64_t first = INT64_MAX;
  const auto look = [&](int64_t t) {
    if (t > after) first = std::min(first, t);
  };
  for (const Action& a : actions_) look(a.t);
  for (const Out& o : out_) look(o.t);
  if (holding_) look(next_repeat_);
  if (first == INT64_MAX) return;
  by = std::min(by, first - after);
  // With after 100, by 50 and the first later time 130, by becomes 30: 130 moves to 100 and 200 to
  // 170, while times up to 100 stay.
  const auto sooner = [&](int64_t& t) {
    if (t > after) t -= by;
  };
  for (Action& a : actions_) sooner(a.t);
  for (Out& o : out_) sooner(o.t);
  if (holding_) sooner(next_repeat_);
  sooner(last_action_);
}

bool Keyboard::idle() const {
  return out_.empty() && actions_.empty();
}

}  // namespace pc
