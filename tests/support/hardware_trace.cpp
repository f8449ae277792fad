#include "tests/support/hardware_trace.h"

#include "platform/hardware.h"

namespace hardware_trace {
namespace {
bool recording = false;

void step(const char* what) {
  if (!recording) return;
  if (steps().empty() || steps().back() != what) steps().emplace_back(what);
}
}  // namespace

std::vector<std::string>& steps() {
  static std::vector<std::string> s;
  return s;
}

void record(bool on) {
  recording = on;
}

}  // namespace hardware_trace

// The linker sends calls of these to the __wrap_ names (-Wl,--wrap, see
// CMakeLists.txt) and the __real_ names to the stand-in PC.
extern "C" {
void __real_software_interrupt(uint8_t n, Registers& regs);
void __real_out_byte(uint16_t port, uint8_t value);

void __wrap_software_interrupt(uint8_t n, Registers& regs) {
  const int ah = regs.ax >> 8, al = regs.ax & 0xFF;
  if (n == 0x21 && ah == 0x25 && al == 0x09) hardware_trace::step("vector 9 set");
  if (n == 0x10 && ah == 0x01) hardware_trace::step("cursor shape");
  __real_software_interrupt(n, regs);
}

void __wrap_out_byte(uint16_t port, uint8_t value) {
  if (port == 0x3C7) hardware_trace::step("palette read");
  if (port == 0x3C8) hardware_trace::step("palette written");
  __real_out_byte(port, value);
}
}
