#include "frontends/terminal/renderer.h"

#include <cstdio>
#include <cstdlib>

#include "frontends/raster/picture_change.h"
#include "frontends/terminal/color_keys.h"
#include "frontends/terminal/sequences.h"
#include "images/cp437.h"

namespace terminal {

namespace {

constexpr int COLUMNS = pc::SCREEN_COLUMNS;
constexpr int ROWS = pc::SCREEN_ROWS;
using namespace color_keys;

void append_number(std::string& out, int n) {
  char buf[12];
  const int len = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, static_cast<size_t>(len));
}

void append_color(std::string& out, uint32_t key, bool background) {
  const uint32_t v = key & 0xFFFFFF;
  switch (key & 0xFF000000) {
    case ANSI:
      append_number(out, static_cast<int>(v < 8 ? (background ? 40 : 30) + v
                                                : (background ? 100 : 90) + v - 8));
      return;
    case CUBE:
      out += background ? "48;5;" : "38;5;";
      append_number(out, static_cast<int>(v));
      return;
    default:
      out += background ? "48;2;" : "38;2;";
      append_number(out, static_cast<int>(v >> 16));
      out += ';';
      append_number(out, static_cast<int>((v >> 8) & 0xFF));
      out += ';';
      append_number(out, static_cast<int>(v & 0xFF));
      return;
  }
}

}  // namespace

void Renderer::invalidate() {
  clear_ = true;
  palette_known_.reset();
}

void Renderer::set_palette_mode(bool on) {
  caps_.palette = on;
  palette_known_.reset();
}

void Renderer::use_own_colors() {
  set_palette_mode(false);
  // The cube and the grey ramp stay as they are when the 16 are put back.
  if (caps_.depth == ColorDepth::Basic16) caps_.depth = ColorDepth::Indexed256;
}

bool Renderer::rows_equal(const Screen& a, int ra, const Screen& b, int rb) const {
  for (int c = 0; c < COLUMNS; ++c) {
    if (!(a[ra * COLUMNS + c] == b[rb * COLUMNS + c])) return false;
  }
  return true;
}

void Renderer::set_colors(uint32_t fg, uint32_t bg, std::string& out) {
  if (caps_.depth == ColorDepth::None) {
    // Bold and reverse go together in one SGR from the terminal's own.
    const uint32_t f = fg == NONE ? fg_ : fg;
    if (f == fg_ && bg == bg_) return;
    out += "\x1b[0";
    if (f == MONO_BOLD) out += ";1";
    if (bg == MONO_REVERSE) out += ";7";
    out += 'm';
    fg_ = f == MONO_BOLD ? MONO_BOLD : MONO;
    bg_ = bg;
    return;
  }
  const bool set_fg = fg != NONE && fg != fg_;
  const bool set_bg = bg != bg_;
  if (!set_fg && !set_bg) return;
  out += "\x1b[";
  if (set_fg) append_color(out, fg, false);
  if (set_fg && set_bg) out += ';';
  if (set_bg) append_color(out, bg, true);
  out += 'm';
  if (set_fg) fg_ = fg;
  bg_ = bg;
}

void Renderer::move_to(int row, int col, std::string& out) {
  if (row_ == row && col_ == col) return;
  if (row_ == row && col > col_ && col_ >= 0) {
    // A few cells on: writing them again is shorter than a move, when they
    // need no change of colour.
    const int gap = col - col_;
    bool same = gap <= 3;
    for (int c = col_; same && c < col; ++c) {
      const Look& l = shown_[row * COLUMNS + c];
      same = l.bg == bg_ && (l.fg == NONE || l.fg == fg_) && l.glyph != 0;
    }
    if (same) {
      for (int c = col_; c < col; ++c) cp437::append_utf8(out, shown_[row * COLUMNS + c].glyph);
    } else {
      out += "\x1b[";
      if (gap > 1) append_number(out, gap);
      out += 'C';
    }
  } else {
    out += "\x1b[";
    if (row > 0 || col > 0) append_number(out, row + 1);
    if (col > 0) {
      out += ';';
      append_number(out, col + 1);
    }
    out += 'H';
  }
  row_ = row;
  col_ = col;
}

void Renderer::scroll(const Screen& next, std::string& out) {
  if (!caps_.scroll_region) return;
  // Rows the new frame has of the old one's, moved up (k > 0) or down.
  int best_k = 0, best_a = 0, best_b = 0, best_gain = 1;
  bool same[ROWS];
  for (int r = 0; r < ROWS; ++r) same[r] = rows_equal(next, r, shown_, r);
  for (int k = -(ROWS - 1); k < ROWS; ++k) {
    if (k == 0) continue;
    int a = -1, useful = 0;
    for (int r = 0; r <= ROWS; ++r) {
      const int from = r + k;
      const bool eq = r < ROWS && from >= 0 && from < ROWS && rows_equal(next, r, shown_, from);
      if (eq) {
        if (a < 0) a = r;
        useful += same[r] ? 0 : 1;
        continue;
      }
      if (a >= 0) {
        // The rows the move leaves empty are drawn afresh.
        const int gain = useful - (k > 0 ? k : -k);
        if (gain > best_gain) {
          best_gain = gain;
          best_k = k;
          best_a = a;
          best_b = r - 1;
        }
      }
      a = -1;
      useful = 0;
    }
  }
  if (best_k == 0) return;
  // Empty rows take the current background: make it the terminal's own.
  if (fg_ != DEFAULT || bg_ != DEFAULT) {
    out += seq::RESET_ATTRIBUTES;
    fg_ = bg_ = DEFAULT;
  }
  const int n = best_k > 0 ? best_k : -best_k;
  const int top = best_k > 0 ? best_a : best_a - n;
  const int bottom = best_k > 0 ? best_b + n : best_b;
  out += "\x1b[";
  append_number(out, top + 1);
  out += ';';
  append_number(out, bottom + 1);
  out += 'r';
  out += "\x1b[";
  append_number(out, (best_k > 0 ? bottom : top) + 1);
  out += 'H';
  // IND at the bottom margin moves the region up, RI at the top moves it down.
  const char* step = best_k > 0 ? "\033D" : "\033M";
  for (int i = 0; i < n; ++i) out += step;
  out += seq::RESET_SCROLL_REGION;
  row_ = col_ = -1;
  Screen moved = shown_;
  for (int r = top; r <= bottom; ++r) {
    const int from = r + best_k;
    for (int c = 0; c < COLUMNS; ++c) {
      moved[r * COLUMNS + c] = from >= top && from <= bottom ? shown_[from * COLUMNS + c] : Look{};
    }
  }
  shown_ = moved;
}

void Renderer::draw_cells(const Screen& next, std::string& out) {
  for (int r = 0; r < ROWS; ++r) {
    for (int c = 0; c < COLUMNS; ++c) {
      const int i = r * COLUMNS + c;
      if (next[i] == shown_[i]) continue;
      move_to(r, c, out);
      set_colors(next[i].fg, next[i].bg, out);
      cp437::append_utf8(out, next[i].glyph);
      shown_[i] = next[i];
      // In the last column the terminal may be about to wrap: move afresh.
      if (++col_ >= COLUMNS) row_ = col_ = -1;
    }
  }
}

void Renderer::cursor(const pc::Frame& f, bool drew, std::string& out) {
  // The terminal blinks the cursor itself.
  if (!raster::cursor_on_screen(f)) {
    if (cursor_visible_ != 0) out += seq::HIDE_CURSOR;
    cursor_visible_ = 0;
    return;
  }
  // Four scan lines or more look like a block; less is the underline.
  const int style = f.cursor_end - f.cursor_start >= 3 ? 1 : 3;
  if (style != cursor_style_) {
    out += "\x1b[";
    append_number(out, style);
    out += " q";
    cursor_style_ = style;
  }
  if (drew || cursor_row_ != f.cursor_row || cursor_col_ != f.cursor_column ||
      row_ != f.cursor_row || col_ != f.cursor_column) {
    row_ = col_ = -1;  // an exact move, never text written over
    move_to(f.cursor_row, f.cursor_column, out);
  }
  cursor_row_ = f.cursor_row;
  cursor_col_ = f.cursor_column;
  if (cursor_visible_ != 1) out += seq::SHOW_CURSOR;
  cursor_visible_ = 1;
}

// The whole screen erased. Where erasing paints the current background, in
// the one most cells have: those that are blank in it are drawn by then.
void Renderer::clear(const Screen& next, std::string& out) {
  out += seq::RESET_ATTRIBUTES;
  fg_ = bg_ = DEFAULT;
  shown_.fill(Look{});
  if (caps_.erase_in_color) {
    uint32_t colors[16] = {}, counts[16] = {};
    int distinct = 0;
    for (const Look& l : next) {
      int i = 0;
      while (i < distinct && colors[i] != l.bg) ++i;
      if (i == distinct && distinct < 16) colors[distinct++] = l.bg;
      if (i < distinct) ++counts[i];
    }
    int most = 0;
    for (int i = 1; i < distinct; ++i) most = counts[i] > counts[most] ? i : most;
    set_colors(NONE, colors[most], out);
    shown_.fill(Look{NONE, colors[most], 0x20});
  }
  out += seq::CLEAR_SCREEN;
  row_ = col_ = 0;
  cursor_row_ = cursor_col_ = -1;
  clear_ = false;
}

void Renderer::render(const pc::Frame& frame, std::string& out) {
  Screen next;
  looks(frame, next);
  std::string body;
  if (clear_) clear(next, body);
  if (caps_.palette) {
    // Only the colours on the screen: one that no cell shows is set once
    // one does.
    std::bitset<16> used;  // by the terminal's index
    for (const Look& l : next) {
      if (l.fg != NONE) used.set(l.fg & 15);
      used.set(l.bg & 15);
    }
    for (int c = 0; c < 16; ++c) {
      if (!used[ansi_index(c)] || (palette_known_[c] && palette_[c] == frame.colors[c])) continue;
      const pc::Rgb rgb = frame.colors[c];
      body += seq::set_color(
          ansi_index(c), {pc::dac_to_8bit(rgb.r), pc::dac_to_8bit(rgb.g), pc::dac_to_8bit(rgb.b)});
      palette_[c] = rgb;
      palette_known_.set(c);
    }
    // Some terminals recolour what is on screen only when more output
    // follows the palette change: a no-op of the cursor's.
    if (!body.empty()) {
      body += cursor_visible_ == 1 ? seq::SHOW_CURSOR : seq::HIDE_CURSOR;
      if (cursor_visible_ != 1) cursor_visible_ = 0;
    }
  }
  const size_t before = body.size();
  scroll(next, body);
  draw_cells(next, body);
  const bool drew = body.size() > before;
  if (drew && !caps_.synchronized && cursor_visible_ == 1) {
    body.insert(before, seq::HIDE_CURSOR);  // no cursor running over the frame
    cursor_visible_ = 0;
  }
  cursor(frame, drew, body);
  if (body.empty()) return;
  if (caps_.synchronized) out += seq::BEGIN_SYNCHRONIZED;
  out += body;
  if (caps_.synchronized) out += seq::END_SYNCHRONIZED;
}

}  // namespace terminal
