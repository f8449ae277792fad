#include "pc/keyboard_controller.h"

namespace pc {

uint8_t KeyboardController::in(uint16_t port) {
  if (port == DATA_PORT) {
    output_full_ = false;
    return data_;
  }
  // Status: system flag, command last, keyboard enabled; bit 0 output full.
  return output_full_ ? 0x1D : 0x1C;
}

}  // namespace pc
