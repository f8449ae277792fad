// The keyboard interrupt hook and the wait for a key, by scan code.
#pragma once

#include "platform/hardware.h"

// Scan codes (set 1) of the keys the show acts on.
constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PGUP = 0x49;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PGDN = 0x51;
constexpr uint8_t SCAN_BREAK_BIT = 0x80;  // set: a break code or a prefix, no key
// The keyboard's error (overrun) byte, no key's make code. A DOS emulator's
// port shows it before the first key.
constexpr uint8_t SCAN_ERROR = 0x00;

extern FarPtr old_keyboard_vector;

void install_keyboard_hook();
void remove_keyboard_hook();
void keyboard_hook();   // entered through vector 9 only
void wait_key_press();  // until a make code, 01h to 7Fh, is in the port
