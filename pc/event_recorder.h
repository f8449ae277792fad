// What a test may want to see happen inside the machine, beyond ports and
// memory: interrupts taken, ends of interrupt, what the BIOS's keyboard
// handler found, the DAC's registers the program reached. The machine tells the recorder installed,
// if any; it keeps nothing itself.
#pragma once

#include <cstdint>

namespace pc {

class EventRecorder {
 public:
  virtual ~EventRecorder() = default;
  virtual void interrupt_request(int /*line*/) {}  // the processor takes IRQ line
  virtual void end_of_interrupt() {}               // EOI written to the controller
  virtual void ctrl_break() {}                     // DOS's INT 1Bh ran
  // The BIOS keyboard handler read `scan` with these shift states.
  virtual void bios_key(uint8_t /*scan*/, uint8_t /*status1*/, uint8_t /*status2*/) {}
  // A colour of the DAC was read or written whole through its data port.
  virtual void dac_register(int /*index*/) {}

  // The recorder that hears from the machine from now on; nullptr for none.
  static void install(EventRecorder* recorder);
  static EventRecorder& current();
};

}  // namespace pc
