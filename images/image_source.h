// Screen images as editable text: reading, checking and writing .img files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/screen_image.h"

namespace image_source {

enum class Kind { footer, title, document_1, document_2, document_3, end };
constexpr int KIND_COUNT = 6;

// The name a file gives in its first line ("footer", "document_1", ...).
std::string_view kind_name(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);
int rows_of(Kind kind);

struct Image {
  Kind kind;
  std::vector<Cell> cells;  // rows_of(kind) * IMAGE_COLUMNS, row-major
};

struct ParseResult {
  std::optional<Image> image;
  std::string error;  // "file:line: where: fault" when image is empty
};

// Reads one .img text and checks everything the show relies on; file_name
// only labels the error.
ParseResult parse(std::string_view text, std::string_view file_name);

// The .img text of an image; parse(write(image)) gives the image back.
std::string write(const Image& image);

// The checks parse makes on finished cells; for images built some other way.
// Returns an empty string when the image is sound.
std::string check(const Image& image, std::string_view file_name);

}  // namespace image_source
