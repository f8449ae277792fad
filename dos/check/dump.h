// What VTCHECK.COM writes to VTCHECK.DAT: the machine before the show, at
// every rest of the show, and after it. Shared by the DOS program and the
// host side that reads it; little-endian, packed.
#pragma once

#include <cstdint>

namespace vtcheck {

constexpr int TEXT_BYTES = 80 * 25 * 2;
constexpr int DAC_REGISTERS = 64;  // every text colour's register is below 40h
constexpr int MAX_RESTS = 9;
constexpr uint16_t KEY_BUFFER = 0x1E;  // 0040:001E-003D, 16 words, as a ring
constexpr int KEY_BUFFER_WORDS = 16;

struct [[gnu::packed]] State {
  uint8_t text[TEXT_BYTES];        // B800:0000, character and attribute per cell
  uint8_t dac[DAC_REGISTERS * 3];  // red, green, blue, 6 bits each
  uint16_t cursor_position;        // 0040:0050, row in the high byte, 0-based
  uint16_t cursor_shape;           // 0040:0060, start scan line in the high byte
  uint16_t crtc_cursor;            // CRTC 0Ah and 0Bh, 0Ah in the high byte; FFFFh: not read
  uint16_t buffer_head;            // 0040:001A
  uint16_t buffer_tail;            // 0040:001C
  uint16_t vector9_offset;
  uint16_t vector9_segment;
  uint32_t ticks;   // 0040:006C, the BIOS clock
  uint8_t status1;  // 0040:0017, shifts and locks
  uint8_t status2;  // 0040:0018
  // The keystroke buffer's words: emptied by moving the head, it keeps what
  // the BIOS stored last.
  uint16_t key_buffer[KEY_BUFFER_WORDS];
};

struct [[gnu::packed]] Dump {
  char magic[8];  // "VTCHECK1"
  uint16_t rests;
  uint16_t exit_code;             // INT 21h function 4Dh after the show
  uint8_t palette_registers[17];  // attribute controller, as INT 10h 1009h reads them
  uint8_t port60_at_start;        // the keyboard port as the show finds it
  State before;                   // after the key that starts the show, if any
  State rest[MAX_RESTS];
  State after;
};

constexpr char MAGIC[8] = {'V', 'T', 'C', 'H', 'E', 'C', 'K', '1'};

}  // namespace vtcheck
