// The console's cells, which the code draws and its images are made
// of, beside a frame's: the same two bytes of text memory, in two types.
#pragma once

#include "pc/frontend.h"
#include "platform/console.h"

namespace pc {

constexpr Cell frame_cell(::Cell c) {
  return {c.character, c.attribute};
}
constexpr ::Cell console_cell(Cell c) {
  return {c.character, c.attribute};
}

// The `count` cells from `shown` on are the console's from `console` on.
inline bool same_cells(const Cell* shown, const ::Cell* console, int count) {
  for (int i = 0; i < count; ++i) {
    if (shown[i] != frame_cell(console[i])) return false;
  }
  return true;
}

// Copies `count` of the console's cells to the frame's from `to` on.
inline void put_cells(Cell* to, const ::Cell* console, int count) {
  for (int i = 0; i < count; ++i) to[i] = frame_cell(console[i]);
}

}  // namespace pc
