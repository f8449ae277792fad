/*
 * Keeps the current registers with a stack of saved copies, and a list pairing far addresses with
 * host functions. A program function gets its address on first request and keeps it, so a vector
 * holding that address can be run later.
 */
#include "pc/cpu.h"

#include <cstring>

namespace pc {

void Cpu::reset_registers() {
  regs_ = Registers{};
  load_data_segment();
}

bool Cpu::pop_all() {
  if (stack_.empty()) return false;
  regs_ = stack_.back();
  stack_.pop_back();
  return true;
}

bool Cpu::is(const Context& c) const {
  return stack_.size() == c.depth && std::memcmp(&c.regs, &regs_, sizeof regs_) == 0;
}

void Cpu::register_code(FarPtr where, InterruptHandler fn) {
  for (auto& entry : code_) {
    if (entry.first == where) {
      entry.second = fn;
      return;
    }
  }
  code_.emplace_back(where, fn);
}

FarPtr Cpu::code_address(InterruptHandler fn) {
  for (const auto& entry : code_) {
    if (entry.second == fn) return entry.first;
  }
  const FarPtr where{next_code_offset_, PROGRAM_CODE_SEGMENT};
  next_code_offset_ = static_cast<uint16_t>(next_code_offset_ + 0x10);
  code_.emplace_back(where, fn);
  return where;
}

bool Cpu::run(FarPtr where) const {
  for (const auto& entry : code_) {
    if (entry.first == where) {
      // Adding code may reallocate code_ and leave entry dangling, so nothing reads entry once fn
      // has been called.
      const InterruptHandler fn = entry.second;  // the code may add code
      fn();
      return true;
    }
  }
  return false;
}

}  // namespace pc
