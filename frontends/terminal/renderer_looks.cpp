// The renderer's first half: how each cell looks in the terminal's colours,
// chosen from the VGA's. The drawing of those looks is renderer.cpp's.
#include <cstdlib>

#include "frontends/terminal/color_keys.h"
#include "frontends/terminal/renderer.h"

namespace terminal {

namespace {

constexpr int COLUMNS = pc::SCREEN_COLUMNS;
constexpr int ROWS = pc::SCREEN_ROWS;
using namespace color_keys;

// How light a colour is; below DARK it does not show on the terminal's own
// black (the fades' darkest steps).
constexpr int DARK = 24;

int lightness(pc::Rgb c) {
  return 2 * c.r + 3 * c.g + c.b;
}

int distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

}  // namespace

int ansi_index(int c) {
  static constexpr int kMap[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kMap[c & 15];
}

int nearest_256(pc::Rgb c) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int r = pc::dac_to_8bit(c.r), g = pc::dac_to_8bit(c.g), b = pc::dac_to_8bit(c.b);
  const auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    }
    return best;
  };
  const int ri = level(r), gi = level(g), bi = level(b);
  const int cube = distance(r, g, b, kLevels[ri], kLevels[gi], kLevels[bi]);
  int grey = ((r + g + b) / 3 - 3) / 10;
  grey = grey < 0 ? 0 : grey > 23 ? 23 : grey;
  const int gv = 8 + 10 * grey;
  if (distance(r, g, b, gv, gv, gv) < cube) return 232 + grey;
  return 16 + 36 * ri + 6 * gi + bi;
}

int nearest_16(pc::Rgb c) {
  int best = 0, best_d = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const pc::Rgb vga = pc::default_text_color(i);
    const int d = distance(c.r, c.g, c.b, vga.r, vga.g, vga.b);
    if (d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return ansi_index(best);
}

uint32_t Renderer::color_key(int c, const pc::Frame& f) const {
  if (caps_.palette) return ANSI | static_cast<uint32_t>(ansi_index(c));
  const pc::Rgb rgb = f.colors[c & 15];
  switch (caps_.depth) {
    case ColorDepth::Direct:
      return RGB | uint32_t{pc::dac_to_8bit(rgb.r)} << 16 | uint32_t{pc::dac_to_8bit(rgb.g)} << 8 |
             pc::dac_to_8bit(rgb.b);
    case ColorDepth::Indexed256:
      return CUBE | static_cast<uint32_t>(nearest_256(rgb));
    case ColorDepth::Basic16:
    case ColorDepth::None:  // its looks are made without keys
      break;
  }
  return ANSI | static_cast<uint32_t>(nearest_16(rgb));
}

void Renderer::mono_looks(const pc::Frame& f, Screen& s) const {
  const bool lit = pc::blink_lit(f.number);
  for (int i = 0; i < COLUMNS * ROWS; ++i) {
    const uint8_t ch = f.cells[i].character;
    const pc::CellColors cell = pc::cell_colors(f.cells[i].attribute, f.blink_enabled, lit);
    const int fg = lightness(f.colors[cell.foreground]);
    const int bg = lightness(f.colors[cell.background]);
    const bool reverse = bg > fg;
    const bool blank =
        ch == 0x00 || ch == 0x20 || ch == 0xFF || cell.hidden || (fg < DARK && bg < DARK);
    Look& l = s[i];
    l.glyph = blank ? 0x20 : ch;
    l.fg = blank ? NONE : (cell.foreground & 8) != 0 ? MONO_BOLD : MONO;
    l.bg = reverse && bg >= DARK ? MONO_REVERSE : MONO;
  }
}

void Renderer::looks(const pc::Frame& f, Screen& s) const {
  if (caps_.depth == ColorDepth::None) {
    mono_looks(f, s);
    return;
  }
  uint32_t keys[16];
  for (int c = 0; c < 16; ++c) keys[c] = color_key(c, f);
  const bool lit = pc::blink_lit(f.number);
  for (int i = 0; i < COLUMNS * ROWS; ++i) {
    const uint8_t ch = f.cells[i].character;
    const pc::CellColors cell = pc::cell_colors(f.cells[i].attribute, f.blink_enabled, lit);
    const bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF || cell.hidden;
    Look& l = s[i];
    l.glyph = blank ? 0x20 : ch;
    l.fg = blank ? NONE : keys[cell.foreground];
    l.bg = keys[cell.background];
  }
}

}  // namespace terminal
