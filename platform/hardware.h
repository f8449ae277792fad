// What the program sees of the PC: ports, memory, interrupt vectors and the
// software interrupts of the BIOS and DOS. Every call is a point at which a
// pending hardware interrupt may be taken.
#pragma once

#include <cstdint>

struct FarPtr {
  uint16_t offset;
  uint16_t segment;
  friend bool operator==(FarPtr, FarPtr) = default;
};

// Register file for software interrupts (as the C library's intr()).
struct Registers {
  uint16_t ax, bx, cx, dx, si, di, bp, ds, es;
};

constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t TEXT_SEGMENT = 0xB800;

// Code of the program that hardware may enter (code_address).
using InterruptHandler = void (*)();

// The calls have C linkage: the platforms implement them by name, and a
// test's linker can put a wrapper between the program and them.
extern "C" {

uint8_t in_byte(uint16_t port);
void out_byte(uint16_t port, uint8_t value);

uint8_t peek_byte(uint16_t segment, uint16_t offset);
uint16_t peek_word(uint16_t segment, uint16_t offset);
void poke_byte(uint16_t segment, uint16_t offset, uint8_t value);
void poke_word(uint16_t segment, uint16_t offset, uint16_t value);
// Block move into memory (REP MOVSW).
void copy_to_memory(uint16_t segment, uint16_t offset, const void* data, uint16_t length);

// INT n with the given registers in and out.
void software_interrupt(uint8_t n, Registers& regs);

// Code of the program that hardware may enter: its far address, so that it
// can be put in a vector.
FarPtr code_address(InterruptHandler handler);

// PUSHF then CALL FAR: runs the handler at `handler`, whose IRET comes back here.
void call_interrupt_handler(FarPtr handler);

// Entry and exit of an interrupt handler: save every register, make the
// program's data segment current; restore them all.
void push_all_registers();
void load_program_data_segment();
void pop_all_registers();

}  // extern "C"
