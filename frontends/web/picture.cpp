/*
 * Compares two frames by what the monitor would show of them, so that only what looks different is
 * drawn again. same_picture gives a yes or no and changed_cells a bounding rectangle; both use
 * same_cursor and blink_turned, which go by what is visible, not by raw cursor fields or frame
 * numbers.
 */
#include "frontends/web/picture.h"

#include <algorithm>

#include "frontends/raster/raster.h"
#include "pc/vga.h"

namespace web {

namespace {

// Two hidden cursors are alike wherever they stand, and shown ones are compared by the lines
// drawn.
bool same_cursor(const pc::Frame& a, const pc::Frame& b) {
  const bool shown = raster::cursor_shows(a);
  if (shown != raster::cursor_shows(b)) return false;
  if (!shown) return true;
  const raster::CursorLines la = raster::cursor_lines(a.cursor_start, a.cursor_end);
  const raster::CursorLines lb = raster::cursor_lines(b.cursor_start, b.cursor_end);
  return a.cursor_column == b.cursor_column && a.cursor_row == b.cursor_row &&
         la.first == lb.first && la.last == lb.last;
}

bool blink_turned(const pc::Frame& a, const pc::Frame& b) {
  return pc::blink_lit(a.number) != pc::blink_lit(b.number);
}

}  // namespace

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
  if (a.text != b.text || a.colors != b.colors || a.blink_enabled != b.blink_enabled) return false;
  // The texts are equal by now, so looking for blinking cells in one frame is enough.
  if (pc::has_blinking_cells(a) && blink_turned(a, b)) return false;
  return same_cursor(a, b);
}

void Cells::add(int row, int column) {
  // The empty rectangle's 0 and -1 are not cells: min would hold the first row at 0. Adding (5,
  // 10) and then (3, 12) gives rows 3 to 5, columns 10 to 12.
  if (empty()) {
    first_row = last_row = row;
    first_column = last_column = column;
    return;
  }
  first_row = std::min(first_row, row);
  last_row = std::max(last_row, row);
  first_column = std::min(first_column, column);
  last_column = std::max(last_column, column);
}

Cells changed_cells(const pc::Frame& a, const pc::Frame& b) {
  Cells cells;
  if (a.colors != b.colors || a.blink_enabled != b.blink_enabled) {
    cells.add(0, 0);
    cells.add(pc::SCREEN_ROWS - 1, pc::SCREEN_COLUMNS - 1);
    return cells;
  }
  const bool blinks = b.blink_enabled && blink_turned(a, b);
  for (int i = 0; i < pc::SCREEN_ROWS * pc::SCREEN_COLUMNS; ++i) {
    const uint8_t attribute = b.text[2 * i + 1];
    if (a.text[2 * i] != b.text[2 * i] || a.text[2 * i + 1] != attribute ||
        (blinks && (attribute & 0x80))) {
      cells.add(i / pc::SCREEN_COLUMNS, i % pc::SCREEN_COLUMNS);
    }
  }
  // The cursor where it was and where it is.
  if (!same_cursor(a, b)) {
    // The old place must be drawn again to take the cursor off it.
    if (raster::cursor_shows(a)) cells.add(a.cursor_row, a.cursor_column);
    if (raster::cursor_shows(b)) cells.add(b.cursor_row, b.cursor_column);
  }
  return cells;
}

}  // namespace web
