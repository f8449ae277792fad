#include "frontends/web/picture.h"

#include "frontends/raster/raster.h"
#include "pc/vga.h"

namespace web {

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
  if (a.text != b.text || a.colors != b.colors || a.blink_enabled != b.blink_enabled) return false;
  if (pc::has_blinking_cells(a) && pc::blink_lit(a.number) != pc::blink_lit(b.number)) {
    return false;
  }
  const bool shown = raster::cursor_shows(a);
  if (shown != raster::cursor_shows(b)) return false;
  if (!shown) return true;
  const raster::CursorLines la = raster::cursor_lines(a.cursor_start, a.cursor_end);
  const raster::CursorLines lb = raster::cursor_lines(b.cursor_start, b.cursor_end);
  return a.cursor_column == b.cursor_column && a.cursor_row == b.cursor_row &&
         la.first == lb.first && la.last == lb.last;
}

}  // namespace web
