// The keyboard itself: keys go down and up at given times and it sends the
// bytes of scan code set 1, with the E0h prefix for the grey keys and the
// typematic repeat of the key held last.
#pragma once

#include <cstdint>
#include <deque>

namespace pc {

struct Key {
  uint8_t code;   // make code
  bool extended;  // sent after E0h
  friend bool operator==(Key, Key) = default;
};

class Keyboard {
 public:
  static constexpr int64_t TYPEMATIC_DELAY_NS = 500'000'000;
  static constexpr int64_t TYPEMATIC_PERIOD_NS = 91'743'119;  // 10.9 per second

  void press(Key key, int64_t t);
  void release(Key key, int64_t t);
  // Takes back the release of `key` given for time t, if it has not been
  // sent yet: the key stays down. False once it has gone.
  bool take_back_release(Key key, int64_t t);
  void send_byte(uint8_t byte, int64_t t);
  void set_typematic(bool on) { typematic_ = on; }

  // The next byte the keyboard sends and when; false when it has none coming.
  // A repeat is only due, never queued: a release that comes in before its
  // time (real time: the key came up on the host) goes first and ends it.
  bool peek(int64_t& t, uint8_t& byte) const;
  void pop();
  // Time of the last key action given; the repeats of a held key go on after it.
  int64_t last_action_ns() const { return last_action_; }
  bool idle() const;  // nothing more to send but repeats
  // Everything due after `after` comes `by` sooner, or as much sooner as
  // it can without any of it coming before `after`: the time between is
  // gone (the host was stopped).
  void move_back(int64_t after, int64_t by);

 private:
  struct Action {
    int64_t t;
    enum Kind { Press, Release, Byte } kind;
    Key key;
  };
  struct Out {
    int64_t t;
    uint8_t byte;
  };
  bool repeat_due() const;

  std::deque<Action> actions_;
  std::deque<Out> out_;  // the rest of a two-byte code once its E0h has gone
  bool holding_ = false;
  Key held_{};
  int64_t next_repeat_ = 0;
  bool typematic_ = true;
  int64_t last_action_ = 0;
};

}  // namespace pc
