// Which frames, and which cells of them, the monitor shows differently: what
// decides a redraw in the window and on the page.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace raster {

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
