#include "frontends/web/picture.h"

#include "frontends/raster/raster.h"
#include "pc/vga.h"

namespace web {

namespace {

bool any_blinking(const pc::Frame& f) {
  if (!f.blink_enabled) return false;
  for (size_t i = 1; i < f.text.size(); i += 2) {
    if (f.text[i] & 0x80) return true;
  }
  return false;
}

bool cursor_shown(const pc::Frame& f) {
  return f.cursor_enabled && pc::cursor_lit(f.number) && f.cursor_column < pc::SCREEN_COLUMNS &&
         f.cursor_row < pc::SCREEN_ROWS;
}

}  // namespace

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
  if (a.text != b.text || a.colors != b.colors || a.blink_enabled != b.blink_enabled) return false;
  if (any_blinking(a) && pc::blink_lit(a.number) != pc::blink_lit(b.number)) return false;
  const bool shown = cursor_shown(a);
  if (shown != cursor_shown(b)) return false;
  if (!shown) return true;
  const raster::CursorLines la = raster::cursor_lines(a.cursor_start, a.cursor_end);
  const raster::CursorLines lb = raster::cursor_lines(b.cursor_start, b.cursor_end);
  const bool none_a = la.first > la.last;
  const bool none_b = lb.first > lb.last;
  if (none_a || none_b) return none_a == none_b;
  return a.cursor_column == b.cursor_column && a.cursor_row == b.cursor_row &&
         la.first == lb.first && la.last == lb.last;
}

}  // namespace web
