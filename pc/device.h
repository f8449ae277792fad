// What the bus needs of a device: the ports it answers, their reads and
// writes, and, for a program that polls one of them, when its answer can
// next change.
#pragma once

#include <cstdint>

namespace pc {

class Device {
 public:
  // next_change() of a port that nothing on the machine will change: only
  // input from outside (a key) can.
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
};

// Ports first to last, inclusive: each device lists those it answers as
// `static constexpr PortRange PORTS[]`.
struct PortRange {
  uint16_t first;
  uint16_t last;
};

}  // namespace pc
