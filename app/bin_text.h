// Screen images as BinaryText (.bin) files with a SAUCE record, the form
// text-art editors read and write: cells as character, attribute pairs, 80
// to a row, then an end-of-file mark (1Ah) and a 128-byte description.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/image_source.h"
#include "images/screen_image.h"

namespace bin_text {

constexpr size_t kRowBytes = IMAGE_COLUMNS * 2;
constexpr size_t kSauceBytes = 128;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kDataTypeBinaryText = 5;
constexpr uint8_t kFileType80Columns = IMAGE_COLUMNS / 2;  // BinaryText: width / 2
// No iCE colours (bit 7 blinks), 9-pixel letter spacing, legacy aspect ratio.
constexpr uint8_t kFlags = 0b10 << 1 | 0b01 << 3;
constexpr std::string_view kFont = "IBM VGA";
// The longest .bin an import reads: far more than the tallest image with a
// full comment block.
constexpr size_t kMaxFileBytes = 1 << 20;

// The fields of a SAUCE record; text fields without their padding.
struct Sauce {
  std::string title;   // up to 35 bytes
  std::string author;  // up to 20
  std::string group;   // up to 20
  std::string date;    // YYYYMMDD
  uint32_t file_size = 0;
  uint8_t data_type = kDataTypeBinaryText;
  uint8_t file_type = kFileType80Columns;
  std::array<uint16_t, 4> tinfo{};
  uint8_t comments = 0;
  uint8_t flags = kFlags;
  std::string font{kFont};  // up to 22
};

// The 128 bytes of a record. Text fields are cut to their width.
std::array<uint8_t, kSauceBytes> encode(const Sauce& sauce);
// Reads a record; nullopt unless it starts with "SAUCE".
std::optional<Sauce> decode(const uint8_t* record);

// Who and when, for the records this program writes.
// Views of text that outlives the write: the program's own constants.
struct Credits {
  std::string_view author;
  std::string_view group;
  std::string_view date;  // YYYYMMDD
};

// A .bin of `count` cells (a whole number of rows) described as `title`;
// with `ice_colours`, bit 7 of an attribute is a bright background, not blink.
std::string write(const Cell* cells, size_t count, std::string_view title, const Credits& credits,
                  bool ice_colours = false);

struct ReadResult {
  std::vector<Cell> cells;     // empty when error is set
  std::optional<Sauce> sauce;  // when the file has one
  std::string error;           // "file: fault"
};

// Reads a .bin with or without SAUCE: with one, it must describe 80-column
// BinaryText of exactly the data's size; without, the file must be whole
// 160-byte rows. file_name only labels the error.
ReadResult read(std::string_view bytes, std::string_view file_name);

struct ImportResult {
  std::optional<image_source::Image> image;
  std::string error;
};

// A .bin as the image `kind`: its rows must be that image's, and its cells
// must pass the checks the build's converter makes.
ImportResult import(std::string_view bytes, image_source::Kind kind, std::string_view file_name);

}  // namespace bin_text
