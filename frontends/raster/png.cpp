/*
 * Converts between pictures of packed 32-bit dots and PNG through libpng's simplified API. Both
 * writers share one step that unpacks the dots into 3-byte RGB and fills in the image header; one
 * then writes to a string, the other to a file. Reading goes the other way, and failures carry
 * libpng's own message.
 */
#include "frontends/raster/png.h"

#include <png.h>

#include <cstring>

namespace raster {

namespace {
struct Rgb8 {
  png_image image;
  std::vector<uint8_t> rgb;
};

Rgb8 rgb8(const Picture& picture) {
  Rgb8 out;
  out.rgb.resize(picture.pixels.size() * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    // 0x00AA5500 becomes the bytes AA, 55, 00; the top byte is dropped.
    const uint32_t p = picture.pixels[i];
    out.rgb[i * 3] = static_cast<uint8_t>(p >> 16);
    out.rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
    out.rgb[i * 3 + 2] = static_cast<uint8_t>(p);
  }
  // libpng needs the structure zeroed and its version set before the first call.
  std::memset(&out.image, 0, sizeof out.image);
  out.image.version = PNG_IMAGE_VERSION;
  out.image.width = static_cast<png_uint_32>(picture.width);
  out.image.height = static_cast<png_uint_32>(picture.height);
  out.image.format = PNG_FORMAT_RGB;
  return out;
}
}  // namespace

bool encode_png(const Picture& picture, std::string& bytes, std::string& error) {
  Rgb8 p = rgb8(picture);
  png_alloc_size_t size = 0;
  // The first call only measures.
  if (!png_image_write_to_memory(&p.image, nullptr, &size, 0, p.rgb.data(), 0, nullptr)) {
    error = std::string("cannot encode a PNG picture: ") + p.image.message;
    return false;
  }
  // The second call takes `size` as the room available and sets it to the bytes written, hence the
  // resize after it as well.
  bytes.resize(size);
  if (!png_image_write_to_memory(&p.image, bytes.data(), &size, 0, p.rgb.data(), 0, nullptr)) {
    error = std::string("cannot encode a PNG picture: ") + p.image.message;
    return false;
  }
  bytes.resize(size);
  return true;
}

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
  Rgb8 p = rgb8(picture);
  if (!png_image_write_to_file(&p.image, path.c_str(), 0, p.rgb.data(), 0, nullptr)) {
    error = "cannot write " + path + ": " + p.image.message;
    return false;
  }
  return true;
}

bool read_png(const std::string& path, Picture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = "cannot read " + path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  // The format must be set before this, as PNG_IMAGE_SIZE depends on it. The buffer starts zeroed
  // and no background is given below, so transparent parts come out over black.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = "cannot read " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // The caller's picture is touched only once the read has succeeded.
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
  }
  return true;
}

}  // namespace raster
