#include "frontends/raster/raster.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "frontends/raster/dots8.h"
#include "frontends/raster/font.h"

namespace raster {

namespace {

constexpr uint8_t LINE_GRAPHICS_FIRST = 0xC0;
constexpr uint8_t LINE_GRAPHICS_LAST = 0xDF;

// Each glyph line as the 9 dots of a cell, the leftmost in bit 8. The ninth
// repeats the eighth for the line-drawing codes, so their lines join up, and
// is background for the rest.
using CellLines = std::array<std::array<uint16_t, CELL_HEIGHT>, 256>;

CellLines make_cell_lines() {
  CellLines lines{};
  for (int code = 0; code < 256; ++code) {
    const bool line_graphics = code >= LINE_GRAPHICS_FIRST && code <= LINE_GRAPHICS_LAST;
    for (int y = 0; y < CELL_HEIGHT; ++y) {
      const uint8_t dots = font_glyphs[code][y];
      lines[code][y] = static_cast<uint16_t>(dots << 1 | (line_graphics ? dots & 1 : 0));
    }
  }
  return lines;
}

// The first eight dots of a cell line as masks, all ones where the dot is lit.
using DotMasks = std::array<Dots8, 256>;

DotMasks make_dot_masks() {
  DotMasks masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < 8; ++x) masks[bits][x] = (bits >> (7 - x)) & 1 ? ~uint32_t{0} : 0;
  }
  return masks;
}

}  // namespace

VANTREL_WIDE_VECTORS void rasterise(const pc::Frame& frame, uint32_t* out, uint32_t rows) {
  static const CellLines cell_lines = make_cell_lines();
  static const DotMasks dot_masks = make_dot_masks();
  std::array<uint32_t, 16> color;
  for (int c = 0; c < 16; ++c) color[c] = to_rgb(frame.colors[c]);
  const bool lit = pc::blink_lit(frame.number);

  // Line by line across each row of text, so that the dots are written in
  // the order they lie in memory; a cell's dot is bg ^ ((fg ^ bg) & mask).
  struct Ink {
    Dots8 bg;
    Dots8 diff;
    const std::array<uint16_t, CELL_HEIGHT>* lines;
  };
  std::array<Ink, pc::SCREEN_COLUMNS> ink;
  for (int row = 0; row < pc::SCREEN_ROWS; ++row) {
    if ((rows >> row & 1) == 0) continue;
    for (int column = 0; column < pc::SCREEN_COLUMNS; ++column) {
      const pc::Cell& shown = frame.cell(column, row);
      const pc::CellColors cell = pc::cell_colors(shown.attribute, frame.blink_enabled, lit);
      const uint32_t fg = color[cell.dots()];
      const uint32_t bg = color[cell.background];
      ink[column].bg = Dots8{} + bg;
      ink[column].diff = Dots8{} + (fg ^ bg);
      ink[column].lines = &cell_lines[shown.character];
    }
    uint32_t* line = out + static_cast<size_t>(row) * CELL_HEIGHT * WIDTH;
    for (int y = 0; y < CELL_HEIGHT; ++y) {
      uint32_t* dot = line + static_cast<size_t>(y) * WIDTH;
#pragma GCC unroll 16
      for (const Ink& cell : ink) {
        const uint16_t dots = (*cell.lines)[y];
        const Dots8 eight = cell.bg ^ (cell.diff & dot_masks[dots >> 1]);
        std::memcpy(dot, &eight, sizeof eight);
        dot[8] = cell.bg[0] ^ (cell.diff[0] & (0u - (dots & 1u)));
        dot += CELL_WIDTH;
      }
    }
  }

  if (!cursor_shows(frame) || (rows >> frame.cursor_row & 1) == 0) return;
  const CursorLines lines = cursor_lines(frame.cursor_start, frame.cursor_end);
  const uint8_t under = frame.cell(frame.cursor_column, frame.cursor_row).attribute;
  const uint32_t fg = color[pc::cell_colors(under, frame.blink_enabled).foreground];
  for (int y = lines.first; y <= lines.last; ++y) {
    uint32_t* dots = out + (static_cast<size_t>(frame.cursor_row) * CELL_HEIGHT + y) * WIDTH +
                     frame.cursor_column * CELL_WIDTH;
    std::fill(dots, dots + CELL_WIDTH, fg);
  }
}

Picture rasterise(const pc::Frame& frame) {
  Picture p{WIDTH, HEIGHT, std::vector<uint32_t>(static_cast<size_t>(WIDTH) * HEIGHT)};
  rasterise(frame, p.pixels.data());
  return p;
}

void scale(const Picture& source, int factor, bool aspect, Picture& out) {
  out.width = source.width * factor;
  out.height = aspect ? source.width * 3 / 4 * factor : source.height * factor;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  int widened = -1;  // the source line the last output line came from
  for (int y = 0; y < out.height; ++y) {
    uint32_t* line = out.pixels.data() + static_cast<size_t>(y) * out.width;
    const int sy = static_cast<int>(int64_t{y} * source.height / out.height);
    if (sy == widened) {
      std::memcpy(line, line - out.width, sizeof(uint32_t) * out.width);
      continue;
    }
    const uint32_t* from = source.pixels.data() + static_cast<size_t>(sy) * source.width;
    for (int x = 0; x < source.width; ++x)
      std::fill(line + x * factor, line + (x + 1) * factor, from[x]);
    widened = sy;
  }
}

Picture scale(const Picture& source, int factor, bool aspect) {
  Picture out;
  scale(source, factor, aspect, out);
  return out;
}

}  // namespace raster
