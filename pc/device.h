// What the bus needs of a device: the ports it answers, their reads and
// writes, and, for a program that polls one of them, when its answer can
// next change. A device that acts on its own (a retrace, a byte coming in)
// also says when it next does, and may raise an interrupt line then.
#pragma once

#include <cstdint>

namespace pc {

class Device {
 public:
  // next_change() of a port that nothing on the machine will change: only
  // input from outside (a key) can. Also next_event() of a device that
  // does nothing on its own until then.
  static constexpr int64_t UNTIL_INPUT = INT64_MAX;

  virtual ~Device() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  // The earliest time after `now` at which a read of `port` may give
  // something else, if the program writes nothing meanwhile; `now` itself
  // when the device cannot tell (the port is not polled then, only read).
  virtual int64_t next_change(uint16_t port, int64_t now) const {
    (void)port;
    return now;
  }

  // Called by the machine to know how far its clock may move in one step:
  // the earliest time, not before `now`, at which the device does something
  // on its own. The machine stops its clock there and calls take_event().
  virtual int64_t next_event(int64_t now) const {
    (void)now;
    return UNTIL_INPUT;
  }
  // Called by the machine each time its clock has moved, before the
  // processor may take an interrupt: the device does what was due by `now`.
  // True when that raises its interrupt line, the `IRQ` the device declares.
  virtual bool take_event(int64_t now) {
    (void)now;
    return false;
  }
};

// Ports first to last, inclusive: each device lists those it answers as
// `static constexpr PortRange PORTS[]`, and one that interrupts the
// processor its line on the interrupt controller as `static constexpr int IRQ`.
struct PortRange {
  uint16_t first;
  uint16_t last;
};

}  // namespace pc
