// Build step: the program's icon, the badge at the right of the issue's
// footer (its shield with the v), drawn by the rasteriser as the monitor
// shows it (4:3) and resampled to a square of SIZE dots, black around.
//   vantrel_icon OUTPUT.png SIZE [--safe-zone]
// --safe-zone: the badge within the middle 80% circle, where a page's
// "maskable" icon keeps what must be seen, whatever shape it is cut to.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/files.h"
#include "frontends/raster/png.h"
#include "frontends/raster/raster.h"
#include "images/screen_image.h"
#include "pc/console_cells.h"
#include "pc/vga.h"

namespace {

// The badge: footer columns 58-66 (1-based), all four rows.
constexpr int kFirstColumn = 57, kColumns = 9, kRows = FOOTER_ROWS;
constexpr int kLargest = 1024;

int usage() {
  std::fprintf(stderr, "usage: vantrel_icon OUTPUT.png SIZE [--safe-zone] (SIZE 16-%d)\n",
               kLargest);
  return 2;
}

// The footer alone at the top of a screen, in mode 3's colours.
raster::Picture footer_picture() {
  pc::Frame frame;
  pc::put_cells(frame.cells.data(), footer_image, FOOTER_ROWS * IMAGE_COLUMNS);
  for (int c = 0; c < 16; ++c) frame.colors[c] = pc::default_text_color(c);
  frame.cursor_enabled = false;
  return raster::rasterise(frame);
}

// How much of [a0, a1) lies in [b0, b1).
double overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// Each dot of the icon the average of the badge's dots under it, the badge
// as wide as it is on a 4:3 monitor, centred in a square `content` dots wide.
raster::Picture icon(const raster::Picture& screen, int size, double content) {
  const int x0 = kFirstColumn * raster::CELL_WIDTH, width = kColumns * raster::CELL_WIDTH;
  const int height = kRows * raster::CELL_HEIGHT;
  const double line = double(raster::ASPECT_HEIGHT) / raster::HEIGHT;  // a line's height
  const double scale = content / std::max<double>(width, height * line);
  const double left = (size - width * scale) / 2, top = (size - height * line * scale) / 2;
  raster::Picture out{size, size, std::vector<uint32_t>(size_t(size) * size)};
  for (int y = 0; y < size; ++y) {
    // The lines under this row of the icon, as fractions of lines.
    const double from_y = (y - top) / scale / line, to_y = (y + 1 - top) / scale / line;
    for (int x = 0; x < size; ++x) {
      const double from_x = (x - left) / scale, to_x = (x + 1 - left) / scale;
      double sum[3] = {0, 0, 0}, area = (to_x - from_x) * (to_y - from_y);
      for (int sy = std::max(0, int(std::floor(from_y)));
           sy < std::min(height, int(std::ceil(to_y))); ++sy) {
        const double wy = overlap(from_y, to_y, sy, sy + 1);
        for (int sx = std::max(0, int(std::floor(from_x)));
             sx < std::min(width, int(std::ceil(to_x))); ++sx) {
          const double w = wy * overlap(from_x, to_x, sx, sx + 1);
          const uint32_t c = screen.at(x0 + sx, sy);
          sum[0] += w * (c >> 16 & 255);
          sum[1] += w * (c >> 8 & 255);
          sum[2] += w * (c & 255);
        }
      }
      uint32_t rgb = 0;
      for (const double s : sum) rgb = rgb << 8 | uint32_t(std::lround(std::min(255.0, s / area)));
      out.pixels[size_t(y) * size + x] = rgb;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return usage();
  const bool safe = argc == 4 && std::strcmp(argv[3], "--safe-zone") == 0;
  if (argc == 4 && !safe) return usage();
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || size < 16 || size > kLargest) return usage();
  // A dot of black around at every size; in the safe zone, a square in the
  // middle 80% circle.
  const double content = safe ? size * 0.8 / std::sqrt(2.0) : size - 2.0 * std::max(1L, size / 32);
  const raster::Picture picture = icon(footer_picture(), int(size), content);
  std::string png, error;
  if (!raster::encode_png(picture, png, error)) {
    std::fprintf(stderr, "vantrel_icon: %s\n", error.c_str());
    return 1;
  }
  if (const std::string fault = files::write(argv[1], png); !fault.empty()) {
    std::fprintf(stderr, "vantrel_icon: %s\n", fault.c_str());
    return 1;
  }
  return 0;
}
