/*
 * Draws on the text screen by writing character and attribute pairs straight into text memory,
 * while the cursor is read and set through the video BIOS. The shared state is text_attribute:
 * console_startup takes it from the screen, the colour setters replace parts of it, and clearing,
 * scrolling and write_text draw with it. put_block ignores it, since its cells bring their own
 * attributes.
 */
#include "platform/console.h"

uint8_t text_attribute = 0x07;

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

// A cell takes two bytes, so column 1 of row 2 is at (80 + 0) * 2 = 160. The position is not
// range-checked here.
uint16_t cell_offset(int column, int row) {
  return static_cast<uint16_t>(((row - 1) * COLUMNS + (column - 1)) * 2);
}

// The cursor as the video BIOS keeps it, 1-based.
void get_cursor(int& column, int& row) {
  Registers r{};
  r.ax = 0x0300;
  software_interrupt(0x10, r);
  column = (r.dx & 0xFF) + 1;
  row = (r.dx >> 8) + 1;
}

void fill_row(int row, uint8_t attribute) {
  Cell blanks[COLUMNS];
  for (Cell& c : blanks) c = Cell{' ', attribute};
  copy_to_memory(TEXT_SEGMENT, cell_offset(1, row), blanks, sizeof blanks);
}

void scroll_up() {
  Cell rows[(ROWS - 1) * COLUMNS];
  // Cell i comes from cell i + 80, one row further down, so rows 2-25 land on rows 1-24.
  for (int i = 0; i < (ROWS - 1) * COLUMNS; ++i) {
    const uint16_t from = static_cast<uint16_t>((COLUMNS + i) * 2);
    rows[i] = Cell{peek_byte(TEXT_SEGMENT, from), peek_byte(TEXT_SEGMENT, from + 1)};
  }
  copy_to_memory(TEXT_SEGMENT, 0, rows, sizeof rows);
  fill_row(ROWS, text_attribute);
}

}  // namespace

void console_startup() {
  int column = 0, row = 0;
  get_cursor(column, row);
  text_attribute = peek_byte(TEXT_SEGMENT, cell_offset(column, row) + 1) & 0x7F;
}

void put_block(int16_t left, int16_t top, int16_t right, int16_t bottom, const Cell* cells) {
  // A block that is not wholly on the screen is dropped, not clipped.
  if (left < 1 || right > COLUMNS || left > right || top < 1 || bottom > ROWS || top > bottom) {
    return;
  }
  const int width = right - left + 1;
  for (int row = top; row <= bottom; ++row) {
    copy_to_memory(TEXT_SEGMENT, cell_offset(left, row), cells,
                   static_cast<uint16_t>(width * sizeof(Cell)));
    cells += width;
  }
}

void clear_screen() {
  for (int row = 1; row <= ROWS; ++row) fill_row(row, text_attribute);
  set_cursor_pos(1, 1);
}

void set_cursor_shape(uint16_t shape) {
  Registers r{};
  r.ax = 0x0100;
  r.cx = shape;
  software_interrupt(0x10, r);
}

void set_text_color(uint8_t c) {
  // Bit 7, the blink, comes from c along with the foreground; only the background stays: 0x1F with
  // c = 0x8E gives 0x9E.
  text_attribute = static_cast<uint8_t>((text_attribute & 0x70) | (c & 0x8F));
}

void set_text_background(uint8_t c) {
  text_attribute = static_cast<uint8_t>((text_attribute & 0x8F) | ((c & 0x07) << 4));
}

void write_text(const char* text) {
  int column = 0, row = 0;
  get_cursor(column, row);
  for (; *text != '\0'; ++text) {
    const auto ch = static_cast<uint8_t>(*text);
    // A line feed keeps the column, so starting a new line takes a carriage return as well.
    if (ch == 0x0A) {
      ++row;
    } else if (ch == 0x0D) {
      column = 1;
    } else {
      const Cell cell{ch, text_attribute};
      copy_to_memory(TEXT_SEGMENT, cell_offset(column, row), &cell, sizeof cell);
      if (++column > COLUMNS) {
        column = 1;
        ++row;
      }
    }
    // Below the last row the screen scrolls at once.
    if (row > ROWS) {
      scroll_up();
      row = ROWS;
    }
  }
  // Writing to text memory does not move the BIOS cursor, so it is set once, after the last
  // character.
  set_cursor_pos(static_cast<int16_t>(column), static_cast<int16_t>(row));
}

void set_cursor_pos(int16_t column, int16_t row) {
  Registers r{};
  r.ax = 0x0200;
  r.bx = 0;
  r.dx = static_cast<uint16_t>((row - 1) << 8 | ((column - 1) & 0xFF));
  software_interrupt(0x10, r);
}

uint8_t read_scan_code() {
  return in_byte(0x60);
}

FarPtr get_vector(uint8_t n) {
  Registers r{};
  r.ax = static_cast<uint16_t>(0x3500 | n);
  software_interrupt(0x21, r);
  return FarPtr{r.bx, r.es};
}

void set_vector(uint8_t n, FarPtr handler) {
  Registers r{};
  r.ax = static_cast<uint16_t>(0x2500 | n);
  r.ds = handler.segment;
  r.dx = handler.offset;
  software_interrupt(0x21, r);
}
