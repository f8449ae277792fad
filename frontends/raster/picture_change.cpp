/*
 * Works out whether two frames look different on the monitor, and in which cells. same_picture and
 * changed_cells weigh the same things: cells, colours, blink phase and cursor. The phases come
 * from the frame numbers, so frames with equal contents can still differ. A cursor that is off,
 * unlit or outside the screen counts as none.
 */
#include "frontends/raster/picture_change.h"

#include <algorithm>

#include "frontends/raster/raster.h"
#include "pc/vga.h"

namespace raster {

CursorLines cursor_lines(uint8_t start, uint8_t end) {
  start &= 0x1F;
  end &= 0x1F;
  if (start > end) return {1, 0};  // the VGA shows nothing then
  // Only the end is cut: 20 to 31 becomes 20 to 15, which callers also read as no lines.
  return {start, std::min<int>(end, CELL_HEIGHT - 1)};
}

bool cursor_on_screen(const pc::Frame& frame) {
  const CursorLines lines = cursor_lines(frame.cursor_start, frame.cursor_end);
  // The bounds matter beyond display: changed_cells shifts by the cursor's row once this holds.
  return frame.cursor_enabled && lines.first <= lines.last &&
         frame.cursor_column < pc::SCREEN_COLUMNS && frame.cursor_row < pc::SCREEN_ROWS;
}

bool cursor_shows(const pc::Frame& frame) {
  return cursor_on_screen(frame) && pc::cursor_lit(frame.number);
}

namespace {

bool same_cursor(const pc::Frame& a, const pc::Frame& b) {
  const bool shown = cursor_shows(a);
  if (shown != cursor_shows(b)) return false;
  // Hidden in both frames, so a move or a new shape makes no difference.
  if (!shown) return true;
  const CursorLines la = cursor_lines(a.cursor_start, a.cursor_end);
  const CursorLines lb = cursor_lines(b.cursor_start, b.cursor_end);
  return a.cursor_column == b.cursor_column && a.cursor_row == b.cursor_row &&
         la.first == lb.first && la.last == lb.last;
}

bool blink_turned(const pc::Frame& a, const pc::Frame& b) {
  return pc::blink_lit(a.number) != pc::blink_lit(b.number);
}

}  // namespace

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
  if (a.cells != b.cells || a.colors != b.colors || a.blink_enabled != b.blink_enabled) {
    return false;
  }
  // The cells are equal by now, so looking for blinking ones in `a` covers both.
  if (pc::has_blinking_cells(a) && blink_turned(a, b)) return false;
  return same_cursor(a, b);
}

void Cells::add(int row, int column) {
  // The mask can be sparser than the rectangle: changes in rows 2 and 20 set two bits, while the
  // rectangle spans 2 to 20.
  rows |= uint32_t{1} << row;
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

Cells Cells::all() {
  Cells cells;
  cells.first_row = cells.first_column = 0;
  cells.last_row = pc::SCREEN_ROWS - 1;
  cells.last_column = pc::SCREEN_COLUMNS - 1;
  cells.rows = ALL_ROWS;
  return cells;
}

Cells changed_cells(const pc::Frame& a, const pc::Frame& b) {
  if (a.colors != b.colors || a.blink_enabled != b.blink_enabled) return Cells::all();
  Cells cells;
  const bool blinks = b.blink_enabled && blink_turned(a, b);
  for (int i = 0; i < pc::SCREEN_ROWS * pc::SCREEN_COLUMNS; ++i) {
    // Testing only b's attribute for blinking is enough: a cell that blinked in `a` alone has a
    // changed attribute.
    if (a.cells[i] != b.cells[i] ||
        (blinks && pc::cell_blinks(b.cells[i].attribute, b.blink_enabled))) {
      cells.add(i / pc::SCREEN_COLUMNS, i % pc::SCREEN_COLUMNS);
    }
  }
  // The cursor where it was and where it is.
  if (!same_cursor(a, b)) {
    // The old place is needed too, or the cursor would stay drawn there after moving.
    if (cursor_shows(a)) cells.add(a.cursor_row, a.cursor_column);
    if (cursor_shows(b)) cells.add(b.cursor_row, b.cursor_column);
  }
  return cells;
}

}  // namespace raster
