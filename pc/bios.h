// The stand-in's BIOS: what it leaves in the interrupt vectors and the BIOS
// data area at power-on, its keyboard interrupt handler (vector 9), and the
// INT 10h video services the console uses.
#pragma once

#include <cstdint>

#include "platform/hardware.h"

namespace pc {

class Machine;

// Offsets in the BIOS data area (segment 40h).
namespace bda {
constexpr uint16_t VIDEO_MODE = 0x49;
constexpr uint16_t SCREEN_COLUMNS = 0x4A;
constexpr uint16_t CURSOR_COLUMN = 0x50;  // page 0
constexpr uint16_t CURSOR_ROW = 0x51;
constexpr uint16_t CURSOR_END_LINE = 0x60;
constexpr uint16_t CURSOR_START_LINE = 0x61;
constexpr uint16_t CRTC_PORT = 0x63;         // word
constexpr uint16_t KEYBOARD_STATUS1 = 0x17;  // shifts and locks in effect
constexpr uint16_t KEYBOARD_STATUS2 = 0x18;  // keys held down
constexpr uint16_t KEYBOARD_HEAD = 0x1A;
constexpr uint16_t KEYBOARD_TAIL = 0x1C;
constexpr uint16_t KEYBOARD_BUFFER = 0x1E;  // 16 words of keystrokes
constexpr uint16_t KEYBOARD_BUFFER_END = 0x3E;
constexpr uint16_t CTRL_BREAK_FLAG = 0x71;
constexpr uint16_t BUFFER_START_POINTER = 0x80;
constexpr uint16_t BUFFER_END_POINTER = 0x82;
constexpr uint16_t SCREEN_LAST_ROW = 0x84;
constexpr uint16_t CHARACTER_HEIGHT = 0x85;
constexpr uint16_t KEYBOARD_STATUS3 = 0x96;  // E0h/E1h prefix, right keys, enhanced
}  // namespace bda

// Fills the vectors (every one an IRET, vector 9 the keyboard handler) and
// the BIOS data area of mode 3 with an empty keyboard buffer.
void bios_install(Machine& m);
// INT 10h: set cursor shape (01h) and position (02h), read them (03h), get
// the video mode (0Fh).
void bios_video(Machine& m, Registers& r);

// CRTC registers 0Ah and 0Bh for a cursor shape asked of INT 10h 01h.
struct CursorLines {
  uint8_t start;
  uint8_t end;
};
CursorLines crtc_cursor_lines(uint8_t start, uint8_t end);

}  // namespace pc
