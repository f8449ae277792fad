// Which frames the page has to draw again.
#pragma once

#include "pc/machine.h"

namespace web {

// True when the monitor shows the two frames dot for dot alike: the same
// cells and colours, and the same phase of whatever blinks on them.
bool same_picture(const pc::Frame& a, const pc::Frame& b);

// The cells, as a rectangle, that the monitor shows differently from frame
// a to frame b: those whose character or attribute changed, those that
// blink when the blink's phase changed, and the cursor's where it changed.
struct Cells {
  int first_row = 0, last_row = -1;  // none
  int first_column = 0, last_column = -1;
  bool empty() const { return last_row < first_row; }
  void add(int row, int column);
};
Cells changed_cells(const pc::Frame& a, const pc::Frame& b);

}  // namespace web
