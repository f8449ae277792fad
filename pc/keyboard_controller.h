// The keyboard controller (8042) as the PC's side of the keyboard sees it:
// the data port 60h holds the last byte the keyboard sent, until the next
// one; the status port 64h says whether it has not been read yet. The
// controller takes the keyboard's next byte only once the last is read.
#pragma once

#include <cstdint>

#include "pc/device.h"
#include "pc/keyboard.h"

namespace pc {

class KeyboardController : public Device {
 public:
  static constexpr uint16_t DATA_PORT = 0x60;
  static constexpr uint16_t STATUS_PORT = 0x64;
  static constexpr PortRange PORTS[] = {{DATA_PORT, DATA_PORT}, {STATUS_PORT, STATUS_PORT}};
  static constexpr int IRQ = 1;

  explicit KeyboardController(Keyboard& keyboard) : keyboard_(keyboard) {}

  // When the controller takes the keyboard's next byte: the time the byte
  // is due, or now if that has passed; UNTIL_INPUT while the last byte is
  // unread or none is coming.
  int64_t next_byte(int64_t now) const;
  // Takes the keyboard's byte when it is due by now and the last one has
  // been read; true when it did, and IRQ 1 is to be raised for it.
  bool take_byte(int64_t now);

  uint8_t in(uint16_t port) override;
  void out(uint16_t, uint8_t) override {}
  // Both ports change only when a byte comes in.
  int64_t next_change(uint16_t, int64_t now) const override { return next_byte(now); }

 private:
  Keyboard& keyboard_;
  uint8_t data_ = 0x9C;  // the release of the Enter that started the program
  bool output_full_ = false;
};

}  // namespace pc
