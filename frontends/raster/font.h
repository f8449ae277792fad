// The 8x16 glyphs of code page 437, made at build time from a console font.
#pragma once

#include <cstdint>

namespace raster {

// One byte a scan line, the leftmost dot in bit 7.
extern const uint8_t font_glyphs[256][16];

}  // namespace raster
