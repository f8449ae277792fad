// The stand-in PC: memory and the bus that wires the devices to the
// processor, each device in a file of its own (the interrupt controller, the
// keyboard controller and the keyboard, the VGA, the clock, the BIOS, DOS).
// The machine delivers their interrupts and paces the program by the clock.
// One machine per process; front-ends (pc/frontend.h) see it through Frame
// and the MachineView it hands them when it boots.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/device.h"
#include "pc/dos.h"
#include "pc/frontend.h"
#include "pc/interrupt_controller.h"
#include "pc/keyboard.h"
#include "pc/keyboard_controller.h"
#include "pc/vga.h"
#include "platform/hardware.h"

namespace pc {

// Where a real-mode segment starts in the machine's memory.
constexpr uint32_t linear(uint16_t segment) {
  return uint32_t{segment} << 4;
}
constexpr uint32_t BIOS_DATA = linear(BIOS_DATA_SEGMENT);  // 400h
constexpr uint32_t TEXT_MEMORY = linear(TEXT_SEGMENT);     // B8000h

// How a run ended other than by the program returning: the PC was reset,
// the key script ended (virtual time), the reader closed the window, the
// display went away (the terminal hung up, the window was destroyed), an
// ending signal stopped it, or the PC stopped on a fault.
struct RunEnded : std::runtime_error {
  enum class Reason { Reset, ScriptEnded, Closed, DisplayGone, Stopped, Fault };
  RunEnded(Reason r, const std::string& what) : std::runtime_error(what), reason(r) {}
  Reason reason;
};

struct BootOptions {
  TimeMode mode = TimeMode::Virtual;
  Frontend* frontend = nullptr;
  // The screen left behind at start, row by row; empty for a DOS prompt
  // with the command that started the program.
  std::vector<Cell> screen;
  uint8_t cursor_column = 0;  // 0-based
  uint8_t cursor_row = 3;
  // Virtual time: how long the program may go on once the keyboard has
  // nothing more to send, before the run is stopped.
  int64_t idle_limit_ns = 30'000'000'000;
};

class Machine final : public MachineView {
 public:
  static Machine& boot(const BootOptions& options);
  // The machine booted last: for the hardware interface (hardware.cpp),
  // which the program calls with no machine at hand. A front-end has the
  // one Frontend::booting handed it.
  static Machine& get();

  enum class Outcome { Returned, Reset, ScriptEnded, Closed, DisplayGone, Stopped, Fault };
  struct Result {
    Outcome outcome;
    std::string message;
  };
  // Runs code on the machine: start-up hook, then `program`. An exception
  // out of it, other than the run ending, is a fault of the PC.
  Result run(const std::function<void()>& program);

  // Host side.
  int64_t now() const override { return clock_.now(); }
  int64_t frame() const { return clock_.frame(); }
  Frame snapshot() const;
  Keyboard& keyboard() override { return keyboard_; }
  Vga& vga() { return vga_; }
  uint8_t* memory() { return memory_.data(); }
  uint8_t* text_memory() { return memory_.data() + TEXT_MEMORY; }
  uint8_t* bios_data() { return memory_.data() + BIOS_DATA; }
  bool interrupts_enabled() const { return cpu_.interrupts_enabled(); }
  TimeMode mode() const { return options_.mode; }
  // Host monotonic clock in ns; what real time runs on.
  static int64_t host_ns() { return pc::host_ns(); }
  // Machine time of a host instant (real time), and back.
  int64_t machine_time(int64_t host) const override { return clock_.machine_time(host); }
  int64_t host_time(int64_t machine) const override { return clock_.host_time(machine); }
  // Real time: the host ran on for ns with the machine held still.
  void hold_clock(int64_t ns) override { clock_.hold_clock(ns); }
  // When input that comes in now takes effect: never before the machine's now.
  int64_t input_time() const override {
    const int64_t h = machine_time(host_ns());
    return h > now() ? h : now();
  }
  // Real time: the host is already past the end of the frame after `frame`,
  // so the machine is catching up and hands that one over at once as well.
  // A front-end shows only the last frame of such a run.
  bool catching_up(const Frame& frame) const {
    return machine_time(host_ns()) >= frame_start_ns(frame.number + 2);
  }
  // Code at a fixed far address (BIOS, DOS), and the interrupt vectors.
  void register_code(FarPtr where, InterruptHandler fn) { cpu_.register_code(where, fn); }
  FarPtr vector(int n) const;
  void set_vector(int n, FarPtr p);

  // Program side (through hardware.h).
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  uint8_t peek(uint32_t linear);
  void poke(uint32_t linear, uint8_t value);
  void copy_in(uint32_t linear, const void* data, uint16_t length);
  void interrupt(uint8_t n, Registers& regs);
  FarPtr code_address(InterruptHandler fn) { return cpu_.code_address(fn); }
  void call_far_interrupt(FarPtr handler);
  void push_all() { cpu_.push_all(); }
  void load_data_segment() { cpu_.load_data_segment(); }
  void pop_all();

 private:
  explicit Machine(const BootOptions& options);

  template <class D>
  void attach(D& device);
  Device* device_at(uint16_t port) const { return port < ports_.size() ? ports_[port] : nullptr; }
  void tick(int64_t cost);
  void advance_to(int64_t target);
  int64_t next_event() const;
  int64_t next_interrupt() const;
  void take_interrupts();
  void dispatch_irq(int line);
  void run_code(FarPtr where);
  void wait_for_change(const Device& device, uint16_t port);
  int64_t host_position(int64_t max_lag);
  void host_wait(int64_t deadline);
  void host_wait_for_key(int64_t next_frame);
  void end_of_frame(int64_t frame);
  bool shows_as_presented() const;
  void boot_bios();

  BootOptions options_;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x110000);
  Cpu cpu_;
  Clock clock_;
  InterruptController pic_;
  Keyboard keyboard_;
  KeyboardController keyboard_controller_{keyboard_};
  Vga vga_{clock_};
  // The device behind each of the ISA bus's 1024 ports, from their PORTS.
  static constexpr int ISA_PORTS = 0x400;
  std::array<Device*, ISA_PORTS> ports_{};
  // Every device attached, in the order attached, with its interrupt line
  // (NO_IRQ for one that raises none).
  static constexpr int NO_IRQ = -1;
  struct Attached {
    Device* device;
    int irq;
  };
  std::vector<Attached> devices_;

  Frame presented_;  // the last frame handed to the front-end
  bool have_presented_ = false;
  // spin detection: the last access was a read of this port giving this value
  bool last_was_read_ = false;
  uint16_t last_port_ = 0;
  uint8_t last_value_ = 0;
  int same_reads_ = 0;

  static std::unique_ptr<Machine> current_;
};

// The process's exit status for how a run ended, as the manual has them: 0
// returned or the window closed, 1 the display gone, 3 the key script
// ended, 4 reset, 5 a fault; stopped by a signal is 1 here, for the caller
// dies of the signal (128 + N).
int exit_status(Machine::Outcome outcome);
// Whether the run's end is worth a line on standard error: not when it
// returned, the reader closed the window or a signal stopped it.
bool says_why(Machine::Outcome outcome);

}  // namespace pc
