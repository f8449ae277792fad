// The keyboard controller (8042) as the PC's side of the keyboard sees it:
// the data port 60h holds the last byte the keyboard sent, until the next
// one; the status port 64h says whether it has not been read yet. The
// controller takes the keyboard's next byte only once the last is read, and
// raises IRQ 1 for each byte it takes.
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

  // Port 64h, read: the status register.
  //   bit 0  output buffer full: a byte in port 60h not read yet
  //   bit 1  input buffer full: always 0, the controller takes writes at once
  //   bit 2  system flag: the self-test passed, set since power-on
  //   bit 3  command/data: the last write went to port 64h
  //   bit 4  keyboard enabled (not inhibited)
  //   bits 5-7  auxiliary device, time-out, parity: always 0
  static constexpr uint8_t STATUS_OUTPUT_FULL = 0x01;
  static constexpr uint8_t STATUS_SYSTEM_FLAG = 0x04;
  static constexpr uint8_t STATUS_COMMAND_LAST = 0x08;
  static constexpr uint8_t STATUS_KEYBOARD_ENABLED = 0x10;

  explicit KeyboardController(Keyboard& keyboard) : keyboard_(keyboard) {}

  // When the controller takes the keyboard's next byte: the time the byte
  // is due, or now if that has passed; UNTIL_INPUT while the last byte is
  // unread or none is coming.
  int64_t next_event(int64_t now) const override;
  // Takes the keyboard's byte when it is due by now and the last one has
  // been read; true when it did, and IRQ 1 is raised for it.
  bool take_event(int64_t now) override;

  // Port 60h, read: the last byte taken; the output buffer is then empty.
  // Port 64h, read: the status above. Writes (commands) are ignored.
  uint8_t in(uint16_t port) override;
  void out(uint16_t, uint8_t) override {}
  // Both ports change only when a byte comes in.
  int64_t next_change(uint16_t, int64_t now) const override { return next_event(now); }

 private:
  Keyboard& keyboard_;
  uint8_t data_ = 0x9C;  // the release of the Enter that started the program
  bool output_full_ = false;
};

}  // namespace pc
