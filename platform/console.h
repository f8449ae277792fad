// The text console: what the program draws with, in screen coordinates
// (columns 1-80, rows 1-25), and the DOS and port services it calls.
#pragma once

#include <cstdint>

#include "platform/hardware.h"

// One cell of colour text memory: character, then attribute.
struct Cell {
  uint8_t character;
  uint8_t attribute;  // bits 0-3 foreground, 4-6 background, 7 blink
};
static_assert(sizeof(Cell) == 2);

constexpr uint16_t CURSOR_NONE = 0x2000;
constexpr uint16_t CURSOR_NORMAL = 0x0607;

// Attribute of clear_screen and write_text.
extern uint8_t text_attribute;

// Sets text_attribute from the cell under the cursor, bit 7 cleared; the
// start-up runs it before the entry point. C linkage, as the DOS start-up
// (dos/start.S) calls it by name.
extern "C" void console_startup();

void put_block(int16_t left, int16_t top, int16_t right, int16_t bottom, const Cell* cells);
void clear_screen();
void set_cursor_shape(uint16_t shape);
void set_text_color(uint8_t c);
void set_text_background(uint8_t c);
void write_text(const char* text);
void set_cursor_pos(int16_t column, int16_t row);

uint8_t read_scan_code();
FarPtr get_vector(uint8_t n);
void set_vector(uint8_t n, FarPtr handler);
