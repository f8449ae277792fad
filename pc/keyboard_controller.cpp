/*
 * Hands the keyboard's bytes over one at a time: take_event moves a due byte into data_ and sets
 * output_full_, which holds back the next byte until the data port is read.
 */
#include "pc/keyboard_controller.h"

#include <algorithm>

namespace pc {

int64_t KeyboardController::next_event(int64_t now) const {
  int64_t t = 0;
  uint8_t byte = 0;
  if (output_full_ || !keyboard_.peek(t, byte)) return UNTIL_INPUT;
  return std::max(t, now);
}

bool KeyboardController::take_event(int64_t now) {
  int64_t t = 0;
  uint8_t byte = 0;
  if (output_full_ || !keyboard_.peek(t, byte) || t > now) return false;
  keyboard_.pop();
  data_ = byte;
  output_full_ = true;
  return true;
}

uint8_t KeyboardController::in(uint16_t port) {
  if (port == DATA_PORT) {
    // data_ is kept, so reading again gives the same byte.
    output_full_ = false;
    return data_;
  }
  constexpr uint8_t kAlways = STATUS_SYSTEM_FLAG | STATUS_COMMAND_LAST | STATUS_KEYBOARD_ENABLED;
  return output_full_ ? kAlways | STATUS_OUTPUT_FULL : kAlways;
}

}  // namespace pc
