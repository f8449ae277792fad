// The picture the VGA sends to the monitor in the 80x25 colour text mode:
// 720x400 dots, 9x16 cells, 8x16 glyphs.
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/raster/picture_change.h"
#include "pc/machine.h"

namespace raster {

constexpr int CELL_WIDTH = 9;
constexpr int CELL_HEIGHT = 16;
constexpr int WIDTH = pc::SCREEN_COLUMNS * CELL_WIDTH;  // 720
constexpr int HEIGHT = pc::SCREEN_ROWS * CELL_HEIGHT;   // 400
// A 4:3 monitor shows the 400 lines as tall as 540 square dots would be.
constexpr int ASPECT_HEIGHT = WIDTH * 3 / 4;  // 540

// Dots as 0x00RRGGBB, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A DAC colour as 8-bit RGB, 0xRRGGBB.
inline uint32_t to_rgb(pc::Rgb c) {
  return uint32_t{pc::dac_to_8bit(c.r)} << 16 | uint32_t{pc::dac_to_8bit(c.g)} << 8 |
         pc::dac_to_8bit(c.b);
}

// Draws the frame as the monitor shows it; out holds WIDTH * HEIGHT dots.
// Only the rows of text whose bits are set in `rows` (bit 0 the top row).
constexpr uint32_t ALL_ROWS = (uint32_t{1} << pc::SCREEN_ROWS) - 1;
void rasterise(const pc::Frame& frame, uint32_t* out, uint32_t rows = ALL_ROWS);
Picture rasterise(const pc::Frame& frame);

// Whole multiples of the 720x400 picture, `factor` times as wide; with
// `aspect` it is 540 * factor lines high (4:3) instead of 400 * factor, each
// line of the source repeated as often as its share of the height (nearest
// line, rounding down).
void scale(const Picture& source, int factor, bool aspect, Picture& out);
Picture scale(const Picture& source, int factor, bool aspect);

}  // namespace raster
