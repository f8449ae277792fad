// The hardware interface of platform/hardware.h on the stand-in PC: each call
// goes to the machine that is running. (dos/hardware.cpp is the same on a real PC.)
#include "platform/hardware.h"

#include "pc/machine.h"

using pc::Machine;

uint8_t in_byte(uint16_t port) {
  return Machine::get().in(port);
}
void out_byte(uint16_t port, uint8_t value) {
  Machine::get().out(port, value);
}

static uint32_t to_linear(uint16_t segment, uint16_t offset) {
  return (uint32_t{segment} << 4) + offset;
}

uint8_t peek_byte(uint16_t segment, uint16_t offset) {
  return Machine::get().peek(to_linear(segment, offset));
}
uint16_t peek_word(uint16_t segment, uint16_t offset) {
  Machine& m = Machine::get();
  const uint32_t a = to_linear(segment, offset);
  return static_cast<uint16_t>(m.peek(a) | m.peek(a + 1) << 8);
}
void poke_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  Machine::get().poke(to_linear(segment, offset), value);
}
void poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
  // One bus cycle, as a word store is.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Machine::get().copy_in(to_linear(segment, offset), bytes, 2);
}
void copy_to_memory(uint16_t segment, uint16_t offset, const void* data, uint16_t length) {
  Machine::get().copy_in(to_linear(segment, offset), data, length);
}
void software_interrupt(uint8_t n, Registers& regs) {
  Machine::get().interrupt(n, regs);
}
FarPtr code_address(InterruptHandler handler) {
  return Machine::get().code_address(handler);
}
void call_interrupt_handler(FarPtr handler) {
  Machine::get().call_far_interrupt(handler);
}
void push_all_registers() {
  Machine::get().push_all();
}
void load_program_data_segment() {
  Machine::get().load_data_segment();
}
void pop_all_registers() {
  Machine::get().pop_all();
}
