// The interrupt controller (8259) at ports 20h and 21h: eight request lines,
// the mask, the lines in service, and the end of interrupt that frees them.
#pragma once

#include <cstdint>

#include "pc/device.h"

namespace pc {

class InterruptController : public Device {
 public:
  static constexpr uint16_t COMMAND_PORT = 0x20;
  static constexpr uint16_t MASK_PORT = 0x21;
  static constexpr uint8_t END_OF_INTERRUPT = 0x20;  // non-specific EOI
  static constexpr PortRange PORTS[] = {{COMMAND_PORT, MASK_PORT}};

  // A device raises line n (0-7).
  void request(int line) { requested_ |= static_cast<uint8_t>(1 << line); }
  // The line the processor would take now, or -1: requested, not masked, and
  // no line of the same or a higher priority (lower number) in service.
  int next() const;
  // The processor takes line n: its request becomes in service.
  void acknowledge(int line);

  // Port 20h reads the lines in service; port 21h the mask. An end of
  // interrupt written to port 20h is told to the event recorder.
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  uint8_t requested_ = 0;
  uint8_t in_service_ = 0;
  uint8_t mask_ = 0;
};

}  // namespace pc
