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

// KEYBOARD_STATUS1, what is in effect: a shift, Ctrl or Alt down (either
// one), and the locks as toggled.
constexpr uint8_t RIGHT_SHIFT = 0x01;
constexpr uint8_t LEFT_SHIFT = 0x02;
constexpr uint8_t CTRL = 0x04;
constexpr uint8_t ALT = 0x08;
constexpr uint8_t SCROLL_LOCK = 0x10;
constexpr uint8_t NUM_LOCK = 0x20;
constexpr uint8_t CAPS_LOCK = 0x40;
constexpr uint8_t INSERT = 0x80;
// KEYBOARD_STATUS2, which keys are down: the left Ctrl and Alt, and each
// lock key at the same bit as its lock in KEYBOARD_STATUS1 (10h-80h).
constexpr uint8_t LEFT_CTRL_DOWN = 0x01;
constexpr uint8_t LEFT_ALT_DOWN = 0x02;
// KEYBOARD_STATUS3: the last byte was a prefix, the right Ctrl and Alt down,
// an enhanced keyboard is there.
constexpr uint8_t LAST_E1 = 0x01;
constexpr uint8_t LAST_E0 = 0x02;
constexpr uint8_t RIGHT_CTRL_DOWN = 0x04;
constexpr uint8_t RIGHT_ALT_DOWN = 0x08;
constexpr uint8_t ENHANCED_KEYBOARD = 0x10;
}  // namespace bda

// Fills the vectors (every one an IRET, vector 9 the keyboard handler) and
// the BIOS data area of mode 3 with an empty keyboard buffer.
void bios_install(Machine& m);
// INT 10h: set cursor shape (01h) and position (02h), read them (03h), get
// the video mode (0Fh).
void bios_video(Machine& m, Registers& r);

// CRTC registers 0Ah and 0Bh for a cursor shape asked of INT 10h 01h.
struct CursorRegisters {
  uint8_t start;
  uint8_t end;
};
CursorRegisters crtc_cursor_registers(uint8_t start, uint8_t end);

}  // namespace pc
