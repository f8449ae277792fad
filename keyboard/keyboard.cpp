#include "keyboard/keyboard.h"

#include "platform/console.h"

namespace {
constexpr uint8_t KEYBOARD_VECTOR = 0x09;
constexpr uint16_t KEYBOARD_STATUS = 0x17;  // both status bytes, as one word
constexpr uint16_t BUFFER_HEAD = 0x1A;
constexpr uint16_t BUFFER_TAIL = 0x1C;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
}  // namespace

FarPtr old_keyboard_vector;

void install_keyboard_hook() {
  old_keyboard_vector = get_vector(KEYBOARD_VECTOR);
  set_vector(KEYBOARD_VECTOR, code_address(keyboard_hook));
}

void remove_keyboard_hook() {
  set_vector(KEYBOARD_VECTOR, old_keyboard_vector);
}

void keyboard_hook() {
  push_all_registers();
  load_program_data_segment();
  // With no Shift, Ctrl or Alt in the status bytes the BIOS takes every key
  // as struck alone, so no combination does anything.
  poke_word(BIOS_DATA_SEGMENT, KEYBOARD_STATUS, 0);
  call_interrupt_handler(old_keyboard_vector);
  out_byte(PIC_COMMAND, END_OF_INTERRUPT);
  // Whatever the BIOS stored goes at once: nothing piles up for DOS.
  poke_word(BIOS_DATA_SEGMENT, BUFFER_HEAD, peek_word(BIOS_DATA_SEGMENT, BUFFER_TAIL));
  pop_all_registers();
}

void wait_key_press() {
  for (;;) {
    const uint8_t code = read_scan_code();
    if ((code & SCAN_BREAK_BIT) == 0 && code != SCAN_ERROR) return;
  }
}
