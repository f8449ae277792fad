// The processor as far as the program's code needs one: the interrupt flag,
// the registers an interrupt handler saves and restores, and the far
// addresses of code (the BIOS's, DOS's and the program's handlers), each a
// host function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/hardware.h"

namespace pc {

class Cpu {
 public:
  static constexpr uint16_t PROGRAM_CODE_SEGMENT = 0x1000;
  static constexpr uint16_t PROGRAM_DATA_SEGMENT = 0x1800;

  bool interrupts_enabled() const { return (flags_ & IF) != 0; }
  uint16_t flags() const { return flags_; }
  void set_flags(uint16_t flags) { flags_ = flags; }  // POPF, IRET
  void clear_interrupt_flag() { flags_ &= static_cast<uint16_t>(~IF); }

  // The registers of the code now running, and PUSHA/POPA around a handler.
  void reset_registers();
  void load_data_segment() { regs_.ds = PROGRAM_DATA_SEGMENT; }
  void push_all() { stack_.push_back(regs_); }
  bool pop_all();  // false on an empty stack

  // What a handler must leave as it found: registers and stack depth.
  struct Context {
    Registers regs;
    size_t depth;
  };
  Context context() const { return {regs_, stack_.size()}; }
  bool is(const Context& c) const;

  // Code at a fixed far address (BIOS, DOS).
  void register_code(FarPtr where, InterruptHandler fn);
  // The program's code gets an address the first time it is asked for.
  FarPtr code_address(InterruptHandler fn);
  // Runs the code at `where`; false when there is none.
  bool run(FarPtr where) const;

 private:
  static constexpr uint16_t IF = 0x0200;

  uint16_t flags_ = IF;
  Registers regs_{};
  std::vector<Registers> stack_;
  std::vector<std::pair<FarPtr, InterruptHandler>> code_;
  uint16_t next_code_offset_ = 0x0100;
};

}  // namespace pc
