/*
 * Passes the keyboard's bytes on one at a time: take_byte() latches one, and reading the data port
 * makes room for the next.
 */
#include "pc/keyboard_controller.h"

#include <algorithm>

namespace pc {

int64_t KeyboardController::next_byte(int64_t now) const {
  int64_t t = 0;
  uint8_t byte = 0;
  if (output_full_ || !keyboard_.peek(t, byte)) return UNTIL_INPUT;
  return std::max(t, now);
}

bool KeyboardController::take_byte(int64_t now) {
  int64_t t = 0;
  uint8_t byte = 0;
  if (output_full_ || !keyboard_.peek(t, byte) || t > now) return false;
  // Popped only here, so a byte not yet due stays with the keyboard.
  keyboard_.pop();
  data_ = byte;
  output_full_ = true;
  return true;
}

uint8_t KeyboardController::in(uint16_t port) {
  if (port == DATA_PORT) {
    output_full_ = false;
    return data_;
  }
  // Status: system flag, command last, keyboard enabled; bit 0 output full.
  return output_full_ ? 0x1D : 0x1C;
}

}  // namespace pc
