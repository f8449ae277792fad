// Which frames, and which cells of them, the monitor shows differently: what
// decides a redraw in the window and on the page.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace raster {

// The cursor's scan lines in the 16-line cell; none when first > last.
struct CursorLines {
  int first;
  int last;
};
// The lines the CRTC's cursor registers hold, the end cut at the cell's last.
CursorLines cursor_lines(uint8_t start, uint8_t end);
// The cursor is enabled, has lines to show and is in the screen's cells:
// the monitor shows it whenever its blink is lit.
bool cursor_on_screen(const pc::Frame& frame);
// The cursor is on the screen and lit in this frame.
bool cursor_shows(const pc::Frame& frame);

// True when the monitor shows the two frames dot for dot alike: the same
// cells and colours, and the same phase of whatever blinks on them.
bool same_picture(const pc::Frame& a, const pc::Frame& b);

// The cells, as a rectangle, that the monitor shows differently from frame
// a to frame b: those whose character or attribute changed, those that
// blink when the blink's phase changed, and the cursor's where it changed.
struct Cells {
  int first_row = 0, last_row = -1;  // none
  int first_column = 0, last_column = -1;
  uint32_t rows = 0;  // bit r: some cell of row r changed
  bool empty() const { return last_row < first_row; }
  void add(int row, int column);
  // Every cell: nothing can be kept of the last picture.
  static Cells all();
};
Cells changed_cells(const pc::Frame& a, const pc::Frame& b);

}  // namespace raster
