// The hardware interface on a real PC: a .COM program in real mode on a 386.
// Ports are IN and OUT, other segments are reached through FS and ES, and the
// BIOS and DOS through their vectors (start.S).
#include "platform/hardware.h"

#include <cstddef>

extern "C" {
void dos_interrupt(uint32_t n, Registers* regs);
void interrupt_entry();
// The body that interrupt_entry runs.
InterruptHandler interrupt_body;
}

namespace {
uint32_t linear_offset(uint16_t offset) {
  return offset;  // the upper half stays zero: real mode takes 16-bit offsets
}

uint16_t code_segment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// The far address of a PUSHF + CALL FAR, where the body's own stack and
// registers are no use to it.
FarPtr far_call_target;
}  // namespace

uint8_t in_byte(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

void out_byte(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

uint8_t peek_byte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %b0"
               : "=q"(value)
               : "r"(segment), "r"(linear_offset(offset))
               : "memory");
  return value;
}

uint16_t peek_word(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %w0"
               : "=r"(value)
               : "r"(segment), "r"(linear_offset(offset))
               : "memory");
  return value;
}

void poke_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%1)"
               :
               : "r"(segment), "r"(linear_offset(offset)), "q"(value)
               : "memory");
}

void poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
  // One store: the two bytes change together.
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%1)"
               :
               : "r"(segment), "r"(linear_offset(offset)), "r"(value)
               : "memory");
}

void copy_to_memory(uint16_t segment, uint16_t offset, const void* data, uint16_t length) {
  uint32_t source = reinterpret_cast<uint32_t>(data);
  uint32_t target = linear_offset(offset);
  uint32_t count = length;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "shrl $1, %%ecx\n\t"
      "rep movsw\n\t"
      "jnc 1f\n\t"
      "movsb\n"
      "1:\tpopw %%es"
      : "+S"(source), "+D"(target), "+c"(count)
      : "r"(segment)
      : "memory", "cc");
}

void software_interrupt(uint8_t n, Registers& regs) {
  dos_interrupt(n, &regs);
}

// One entry for the program's one handler: the hardware comes in through
// interrupt_entry, which runs `handler`.
FarPtr code_address(InterruptHandler handler) {
  interrupt_body = handler;
  return FarPtr{static_cast<uint16_t>(reinterpret_cast<uint32_t>(&interrupt_entry)),
                code_segment()};
}

void call_interrupt_handler(FarPtr handler) {
  far_call_target = handler;
  // The previous handler may use every general register; BP and the segment
  // registers it keeps, as every handler must.
  asm volatile("pushfw\n\tlcallw *%0"
               :
               : "m"(far_call_target)
               : "memory", "cc", "eax", "ebx", "ecx", "edx", "esi", "edi");
}

// interrupt_entry has saved every register and made the program's segment
// current before the body runs, and restores them after it: code compiled
// for this PC cannot run before that is done.
void push_all_registers() {}
void load_program_data_segment() {}
void pop_all_registers() {}

// The few library functions the compiler calls for block copies and clears.
extern "C" void* memset(void* target, int value, size_t count) {
  void* d = target;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return target;
}

extern "C" void* memcpy(void* target, const void* source, size_t count) {
  void* d = target;
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
  return target;
}
