// The keyboard controller (8042) as the PC's side of the keyboard sees it:
// the data port 60h holds the last byte the keyboard sent, until the next
// one; the status port 64h says whether it has not been read yet. The
// controller takes the keyboard's next byte only once the last is read.
#pragma once

#include <cstdint>

namespace pc {

class KeyboardController {
 public:
  static constexpr uint16_t DATA_PORT = 0x60;
  static constexpr uint16_t STATUS_PORT = 0x64;
  static constexpr int IRQ = 1;

  // Whether the controller can take a byte from the keyboard now.
  bool ready() const { return !output_full_; }
  // The keyboard's byte arrives; the controller raises IRQ 1 for it.
  void receive(uint8_t byte) {
    data_ = byte;
    output_full_ = true;
  }
  uint8_t in(uint16_t port);

 private:
  uint8_t data_ = 0x9C;  // the release of the Enter that started the program
  bool output_full_ = false;
};

}  // namespace pc
