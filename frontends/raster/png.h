// Pictures as PNG files: 8-bit RGB.
#pragma once

#include <string>

#include "frontends/raster/raster.h"

namespace raster {

// On a fault these return false and say why in `error`.
bool encode_png(const Picture& picture, std::string& bytes, std::string& error);
bool write_png(const std::string& path, const Picture& picture, std::string& error);
bool read_png(const std::string& path, Picture& picture, std::string& error);

}  // namespace raster
