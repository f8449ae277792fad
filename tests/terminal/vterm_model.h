// An independent terminal for the renderer's output: libvterm's screen, with
// OSC 4 colour settings applied to its palette.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "frontends/terminal/renderer.h"
#include "images/cp437.h"
#include "pc/machine.h"

namespace vt_test {

class Model {
 public:
  Model(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    callbacks_.settermprop = &Model::settermprop;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    fallbacks_.osc = &Model::osc;
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Model() { vterm_free(vt_); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  void write(const std::string& bytes) {
    // libvterm takes a character split over two writes for two bad ones, a
    // terminal does not: the unfinished end of one waits for the next.
    const std::string s = unfinished_ + bytes;
    size_t start = s.size();
    while (start > 0 && s.size() - start < 3 &&
           (static_cast<uint8_t>(s[start - 1]) & 0xC0) == 0x80) {
      --start;
    }
    size_t keep = 0;
    if (start > 0) {
      const auto lead = static_cast<uint8_t>(s[start - 1]);
      const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (s.size() - (start - 1) < length) keep = s.size() - (start - 1);
    }
    unfinished_ = s.substr(s.size() - keep);
    vterm_input_write(vt_, s.data(), s.size() - keep);
  }
  void resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
  }

  // The first few cells that differ from what `f` shows, or "" when none.
  std::string differences(const pc::Frame& f, terminal::ColorDepth depth, bool palette) const {
    std::string out;
    int count = 0;
    const bool hide_blink = f.blink_enabled && !pc::blink_lit(f.number);
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < cols_; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        const char32_t got = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        if (r >= pc::SCREEN_ROWS || c >= pc::SCREEN_COLUMNS) {
          if (got != U' ' && count++ < 5) out += at(r, c) + "text outside the screen\n";
          continue;
        }
        const uint8_t ch = f.cell(c, r).character;
        const uint8_t attr = f.cell(c, r).attribute;
        const bool blank = ch == 0 || ch == 0x20 || ch == 0xFF || (hide_blink && (attr & 0x80));
        const char32_t want = blank ? U' ' : cp437::to_unicode[ch];
        const int bg = f.blink_enabled ? (attr >> 4) & 7 : attr >> 4;
        std::string why;
        if (depth == terminal::ColorDepth::None) {
          why = without_colors(cell, blank ? U' ' : want, f.colors[attr & 15], f.colors[bg],
                               (attr & 8) != 0);
          if (!why.empty() && count++ < 5) out += at(r, c) + why + "\n";
          continue;
        }
        if (got != want) why += "char U+" + hex(got) + " not U+" + hex(want) + " ";
        if (!same_color(cell.bg, f.colors[bg], bg, depth, palette)) why += "background ";
        if (!blank && !same_color(cell.fg, f.colors[attr & 15], attr & 15, depth, palette)) {
          VTermColor g = cell.fg;
          const bool indexed = VTERM_COLOR_IS_INDEXED(&g);
          vterm_screen_convert_color_to_rgb(screen_, &g);
          const pc::Rgb w = f.colors[attr & 15];
          char b[96];
          std::snprintf(b, sizeof b, "foreground %s%d,%d,%d not %d,%d,%d ",
                        indexed ? "indexed " : "", g.rgb.red, g.rgb.green, g.rgb.blue,
                        pc::dac_to_8bit(w.r), pc::dac_to_8bit(w.g), pc::dac_to_8bit(w.b));
          why += b;
        }
        if (!why.empty() && count++ < 5) out += at(r, c) + why + "\n";
      }
    }
    return out;
  }

  // Row r's characters (ASCII; others as '?'), trailing blanks dropped.
  std::string row_text(int r) const {
    std::string s;
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      const uint32_t ch = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      s += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // Whether the cell at row r, column c is in the terminal's own colours.
  bool own_colours(int r, int c) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    return VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) &&
           cell.attrs.reverse == 0;
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }
  VTermPos cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(state_, &p);
    return p;
  }

 private:
  static std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
  }
  static std::string at(int r, int c) {
    return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": ";
  }
  // A terminal without colours shows the bright 8 in bold and a cell
  // lighter behind than in front in reverse video; what is too dark on
  // either side to tell from black is not shown.
  static std::string without_colors(const VTermScreenCell& cell, char32_t want, pc::Rgb fg,
                                    pc::Rgb bg, bool bright) {
    const auto light = [](pc::Rgb c) { return 2 * c.r + 3 * c.g + c.b; };
    const bool unseen = light(fg) < 24 && light(bg) < 24;
    const bool reverse = light(bg) > light(fg) && light(bg) >= 24;
    if (unseen) want = U' ';
    const char32_t got = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    std::string why;
    if (got != want) why += "char U+" + hex(got) + " not U+" + hex(want) + " ";
    if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
      why += "a colour ";
    }
    if ((cell.attrs.reverse != 0) != reverse) why += reverse ? "not reversed " : "reversed ";
    if (want != U' ' && (cell.attrs.bold != 0) != bright) why += bright ? "not bold " : "bold ";
    return why;
  }

  // The VGA's colours in ANSI's order of the 16 (black, red, green, yellow,
  // blue, magenta, cyan, white, then bright), and xterm's 256 (16-255: a cube
  // of six levels, then 24 greys), in 8 bits: what the renderer's choices are
  // checked by, written out here rather than taken from the renderer.
  static constexpr pc::Rgb kAnsi[16] = {{0, 0, 0},    {42, 0, 0},   {0, 42, 0},   {42, 21, 0},
                                        {0, 0, 42},   {42, 0, 42},  {0, 42, 42},  {42, 42, 42},
                                        {21, 21, 21}, {63, 21, 21}, {21, 63, 21}, {63, 63, 21},
                                        {21, 21, 63}, {63, 21, 63}, {21, 63, 63}, {63, 63, 63}};
  static std::array<int, 3> xterm_256(int index) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232)
      return {8 + 10 * (index - 232), 8 + 10 * (index - 232), 8 + 10 * (index - 232)};
    const int cube = index - 16;
    return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
  }
  static int distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
  }
  // The index the terminal got is a nearest one of `first` to `count` (a tie
  // takes either).
  template <typename Colour>
  static bool nearest(int got, const std::array<int, 3>& want, int first, int count,
                      Colour colour) {
    if (got < first || got >= first + count) return false;
    int best = 1 << 30;
    for (int i = first; i < first + count; ++i) best = std::min(best, distance(want, colour(i)));
    return distance(want, colour(got)) == best;
  }
  // The least distance from `want` to one of xterm's 240, kept: a frame has
  // 16 colours and asks for each of its 2,000 cells twice, and a search of
  // all 240 each time made the whole show through it take 7 s (22 under the
  // sanitizers).
  int nearest_256(const std::array<int, 3>& want) const {
    const uint32_t key = static_cast<uint32_t>(want[0] << 16 | want[1] << 8 | want[2]);
    if (const auto it = nearest_256_.find(key); it != nearest_256_.end()) return it->second;
    if (nearest_256_.size() >= 4096) nearest_256_.clear();
    int best = 1 << 30;
    for (int i = 16; i < 256; ++i) best = std::min(best, distance(want, xterm_256(i)));
    nearest_256_.emplace(key, best);
    return best;
  }
  static std::array<int, 3> six_bits(pc::Rgb c) { return {c.r, c.g, c.b}; }
  static std::array<int, 3> eight_bits(pc::Rgb c) {
    return {pc::dac_to_8bit(c.r), pc::dac_to_8bit(c.g), pc::dac_to_8bit(c.b)};
  }

  bool same_color(VTermColor got, pc::Rgb want, int text_color, terminal::ColorDepth depth,
                  bool palette) const {
    // Indexed colours by their index: this model's 256 colours are not
    // xterm's, which the renderer's choice is made for.
    if (!VTERM_COLOR_IS_INDEXED(&got) && (palette || depth != terminal::ColorDepth::Direct))
      return false;
    if (!palette && depth == terminal::ColorDepth::Basic16) {
      return nearest(got.indexed.idx, six_bits(want), 0, 16,
                     [](int i) { return six_bits(kAnsi[i]); });
    }
    if (!palette && depth == terminal::ColorDepth::Indexed256) {
      const std::array<int, 3> w = eight_bits(want);
      return got.indexed.idx >= 16 && distance(w, xterm_256(got.indexed.idx)) == nearest_256(w);
    }
    // The palette's 16 stand for the VGA's own, each in its ANSI place.
    if (palette && !(kAnsi[got.indexed.idx & 15] == pc::default_text_color(text_color) &&
                     got.indexed.idx < 16)) {
      return false;
    }
    vterm_screen_convert_color_to_rgb(screen_, &got);
    const int r = pc::dac_to_8bit(want.r), g = pc::dac_to_8bit(want.g), b = pc::dac_to_8bit(want.b);
    return got.rgb.red == r && got.rgb.green == g && got.rgb.blue == b;
  }

  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    Model* m = static_cast<Model*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) m->cursor_visible_ = val->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) m->cursor_shape_ = val->number;
    return 1;
  }
  // 4;index;rgb:rr/gg/bb
  static int osc(const char* command, size_t len, void* user) {
    Model* m = static_cast<Model*>(user);
    const std::string s(command, len);
    int index = 0;
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(s.c_str(), "4;%d;rgb:%x/%x/%x", &index, &r, &g, &b) != 4) return 0;
    VTermColor col;
    vterm_color_rgb(&col, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                    static_cast<uint8_t>(b));
    vterm_state_set_palette_color(m->state_, index, &col);
    return 1;
  }

  int rows_, cols_;
  VTerm* vt_;
  std::string unfinished_;  // the start of a character the last write cut
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  VTermParserCallbacks fallbacks_{};
  mutable std::unordered_map<uint32_t, int> nearest_256_;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

}  // namespace vt_test
