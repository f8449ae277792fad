/*
 * Turns the text form of a screen image into character and attribute cells and back again, and
 * checks that the cells keep the rules of their kind. On the way in, the text is split into lines,
 * the header picks the kind and so the row count, and three layers are read in a fixed order and
 * merged into cells, which are then checked as a whole. The first fault stops the work and comes
 * back as text with its place; nothing is thrown for bad input by the code here. The same cell
 * checks serve images that never were text. Writing walks the same layers in the same order, so
 * both directions share one set of headers and names.
 */
#include "images/image_source.h"

#include <array>
#include <cstdio>

#include "images/cp437.h"
#include "show/viewer.h"

namespace image_source {
namespace {

// Indexed by the numeric value of Kind, as is kRows, so both lists must keep the order of that
// enum.
constexpr std::array<std::string_view, KIND_COUNT> kNames = {
    "footer", "title", "document_1", "document_2", "document_3", "end"};
constexpr std::array<int, KIND_COUNT> kRows = {FOOTER_ROWS,     TITLE_ROWS,      DOCUMENT_1_ROWS,
                                               DOCUMENT_2_ROWS, DOCUMENT_3_ROWS, END_ROWS};

// The space at the end belongs to the prefix: what follows it, up to the end of the line, is taken
// whole as the name, so a stray trailing blank makes the name unknown.
constexpr std::string_view kMagic = "vantrel image ";
// Code 00h shares its glyph (a blank) with 20h, so it gets a symbol of its own.
constexpr char32_t kNulSymbol = 0x2400;
constexpr int kMinDocumentRows = WINDOW_ROWS;
// The footer's position bar with its '(' and ')', from 1 in the footer.
constexpr int kBarRow = BAR_ROW - FOOTER_FIRST_ROW + 1;
// 1-based columns of the two brackets; the BAR_CELLS cells of the bar lie strictly between them.
constexpr int kBarFirst = BAR_FIRST_COLUMN - 1, kBarLast = BAR_FIRST_COLUMN + BAR_CELLS;

// The values are both the order of the layers in the text and the index into the per-layer arrays,
// so a reordering changes the file format.
enum Layer { kGlyphs, kForeground, kBackground, kLayerCount };
constexpr std::array<std::string_view, kLayerCount> kLayerNames = {"glyphs", "foreground",
                                                                   "background"};
constexpr std::array<std::string_view, kLayerCount> kHeaders = {"[glyphs]", "[foreground]",
                                                                "[background]"};

std::string hex2(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02Xh", value & 0xFF);
  return buffer;
}

std::string code_point_name(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

// A cell as a person would describe it: its glyph and attribute.
std::string describe(const Cell& cell) {
  std::string glyph;
  if (cell.character == 0) {
    glyph = "NUL";
  } else {
    glyph = "'";
    cp437::append_utf8(glyph, cell.character);
    glyph += "'";
  }
  return glyph + " in " + hex2(cell.attribute);
}

// The foreground colour is ignored because an empty glyph draws nothing in it, but the background
// must be black: a space in 07h is blank, a space in 17h is not.
bool is_blank(const Cell& cell) {
  const bool empty_glyph =
      cell.character == 0x00 || cell.character == 0x20 || cell.character == 0xFF;
  return empty_glyph && (cell.attribute & 0x70) == 0;
}

// Row and column both 0 mean that the fault concerns the image as a whole, as when the cell count
// is wrong.
struct Fault {
  int row = 0;     // 1-based
  int column = 0;  // 1-based
  std::string text;
};

// Returns the first fault in reading order, rule by rule. The count is tested first because the
// loops after it index the cells without further bounds checks.
std::optional<Fault> check_cells(Kind kind, const std::vector<Cell>& cells) {
  const int rows = rows_of(kind);
  if (static_cast<int>(cells.size()) != rows * IMAGE_COLUMNS) {
    return Fault{
        0, 0,
        std::to_string(cells.size()) + " cells, expected " + std::to_string(rows * IMAGE_COLUMNS)};
  }
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < IMAGE_COLUMNS; ++column) {
      const Cell& cell = cells[row * IMAGE_COLUMNS + column];
      // Cells that come from parse can't fail here, since read_row already refuses backgrounds
      // above 7; the test matters for images handed to check.
      if (cell.attribute & 0x80) {
        return Fault{row + 1, column + 1,
                     "attribute " + hex2(cell.attribute) + " sets bit 7 (blink)"};
      }
    }
  }
  if (kind == Kind::footer) {
    // Points at the first cell of the bar's row, so a 1-based column is read at column - 1.
    const Cell* bar = &cells[(kBarRow - 1) * IMAGE_COLUMNS];
    for (int column = kBarFirst; column <= kBarLast; ++column) {
      Cell want{'=', 0x07};
      if (column == kBarFirst) want = {'(', 0x0F};
      if (column == kBarLast) want = {')', 0x0F};
      const Cell& got = bar[column - 1];
      if (got.character != want.character || got.attribute != want.attribute) {
        return Fault{kBarRow, column,
                     "bar slot needs " + describe(want) + ", found " + describe(got)};
      }
    }
  }
  if (kind == Kind::document_1) {
    for (int row = 0; row < rows; ++row) {
      const Cell& cell = cells[row * IMAGE_COLUMNS + IMAGE_COLUMNS - 1];
      if (!is_blank(cell)) {
        return Fault{row + 1, IMAGE_COLUMNS, "column 80 must be blank, found " + describe(cell)};
      }
    }
  }
  return std::nullopt;
}

std::string location(std::string_view file, int line) {
  return std::string(file) + ":" + std::to_string(line) + ": ";
}

// Splits text into lines without their line ends; a final line end makes
// no extra empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Drops the CR of a CRLF line end, which would otherwise stand after the closing '|' and make
    // the row fail.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Reads one row of a layer into out (glyph codes, or colour values).
// Returns the fault, if any, with its 1-based column.
std::optional<Fault> read_row(Layer layer, std::string_view line, int row, uint8_t* out) {
  // The row is decoded before it is measured, since a glyph may take several bytes: columns count
  // code points, and a malformed sequence takes one place as -1.
  std::vector<int32_t> points;
  for (size_t pos = 0; pos < line.size();) points.push_back(cp437::decode_utf8(line, pos));
  // The '|' keeps trailing spaces visible and countable. A row of 80 glyphs without it is reported
  // at column 81, an empty line at column 1.
  if (points.empty() || points.back() != '|') {
    return Fault{row, static_cast<int>(points.size()) + 1,
                 "row must end with '|' after its 80 cells"};
  }
  const int width = static_cast<int>(points.size()) - 1;
  if (width != IMAGE_COLUMNS) {
    // Points at the first missing cell or the first one too many: 78 cells give column 79, 82
    // cells give column 81.
    return Fault{row, width < IMAGE_COLUMNS ? width + 1 : IMAGE_COLUMNS + 1,
                 "row is " + std::to_string(width) + " cells wide, expected 80"};
  }
  for (int column = 0; column < IMAGE_COLUMNS; ++column) {
    const int32_t cp = points[column];
    const int at = column + 1;
    if (cp < 0) return Fault{row, at, "malformed UTF-8"};
    if (layer == kGlyphs) {
      // The symbol has to be caught before the lookup, as an ordinary space gives 20h and could
      // not stand for 00h.
      const int code = cp == static_cast<int32_t>(kNulSymbol) ? 0 : cp437::from_unicode(cp);
      if (code < 0) return Fault{row, at, code_point_name(cp) + " has no CP437 code"};
      out[column] = static_cast<uint8_t>(code);
      continue;
    }
    int value = -1;
    if (cp >= '0' && cp <= '9') value = cp - '0';
    if (cp >= 'A' && cp <= 'F') value = cp - 'A' + 10;
    if (cp >= 'a' && cp <= 'f') value = cp - 'a' + 10;
    // Printable ASCII is quoted as it is; a space, a control code or anything beyond ASCII is
    // named by number, such as U+0020, so that it can be seen in the message.
    const std::string shown = cp >= 0x21 && cp < 0x7F
                                  ? "'" + std::string(1, static_cast<char>(cp)) + "'"
                                  : code_point_name(cp);
    if (layer == kForeground) {
      if (value < 0) return Fault{row, at, shown + " is not a colour (0-F)"};
    } else {
      if (value < 0) return Fault{row, at, shown + " is not a colour (0-7)"};
      // The background lands in the high four bits of the attribute, so 8 to F would set its top
      // bit. These get a message of their own, apart from characters that are no digit at all.
      if (value > 7) return Fault{row, at, "background " + shown + " sets bit 7 (blink)"};
    }
    out[column] = static_cast<uint8_t>(value);
  }
  return std::nullopt;
}

// Rows end in '|', so a bracketed line can only be a layer header.
bool is_header(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

}  // namespace

std::string_view kind_name(Kind kind) {
  return kNames[static_cast<int>(kind)];
}

std::optional<Kind> kind_from_name(std::string_view name) {
  for (int i = 0; i < KIND_COUNT; ++i) {
    if (kNames[i] == name) return static_cast<Kind>(i);
  }
  return std::nullopt;
}

int rows_of(Kind kind) {
  return kRows[static_cast<int>(kind)];
}

// The lines and the name are views into text; only the error strings and the finished cells are
// copies, so the result doesn't depend on text staying alive.
ParseResult parse(std::string_view text, std::string_view file_name) {
  const auto fail = [&](int line, const std::string& what) {
    return ParseResult{std::nullopt, location(file_name, line) + what};
  };
  const std::vector<std::string_view> lines = split_lines(text);

  // Header: comments, then the image's name.
  size_t index = 0;
  while (index < lines.size() && (lines[index].empty() || lines[index].front() == '#')) ++index;
  // With nothing left after the comments, the index equals the line count, and the error names the
  // line after the last.
  if (index == lines.size() || !lines[index].starts_with(kMagic)) {
    return fail(static_cast<int>(index) + 1, "expected 'vantrel image <name>'");
  }
  const std::string_view name = lines[index].substr(kMagic.size());
  const std::optional<Kind> kind = kind_from_name(name);
  if (!kind) return fail(static_cast<int>(index) + 1, "unknown image '" + std::string(name) + "'");
  const int rows = rows_of(*kind);
  ++index;
  while (index < lines.size() && (lines[index].empty() || lines[index].front() == '#')) ++index;

  std::array<std::vector<uint8_t>, kLayerCount> layers;
  std::array<int, kLayerCount> first_line{};  // 1-based line of each layer's row 1
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const int header_line = static_cast<int>(index) + 1;
    if (index == lines.size() || lines[index] != kHeaders[layer]) {
      return fail(header_line, "expected " + std::string(kHeaders[layer]));
    }
    ++index;
    first_line[layer] = static_cast<int>(index) + 1;
    // The layer runs to the next header (or the end); blank lines before it
    // are spacing, not rows.
    size_t end = index;
    while (end < lines.size() && !is_header(lines[end])) ++end;
    // Only blank lines at the end of a layer are dropped. One right after the header or between
    // rows counts as a row, and so upsets the count or fails in read_row.
    size_t last = end;
    while (last > index && lines[last - 1].empty()) --last;
    const int count = static_cast<int>(last - index);
    const std::string name_of_layer(kLayerNames[layer]);
    // Comes before the general count test so that a document that is far too short is told the
    // minimum, not just the exact number expected.
    if (count < kMinDocumentRows &&
        (*kind == Kind::document_1 || *kind == Kind::document_2 || *kind == Kind::document_3)) {
      return fail(header_line, name_of_layer + ": " + std::to_string(count) +
                                   " rows; a document needs at least " +
                                   std::to_string(kMinDocumentRows));
    }
    if (count != rows) {
      return fail(header_line, name_of_layer + ": " + std::to_string(count) + " rows, expected " +
                                   std::to_string(rows));
    }
    // Sized before the rows are read, because read_row writes 80 values straight through the
    // pointer it is given.
    layers[layer].resize(rows * IMAGE_COLUMNS);
    for (int row = 0; row < rows; ++row) {
      if (auto fault = read_row(static_cast<Layer>(layer), lines[index + row], row + 1,
                                &layers[layer][row * IMAGE_COLUMNS])) {
        return fail(first_line[layer] + row, name_of_layer + " row " + std::to_string(row + 1) +
                                                 ", column " + std::to_string(fault->column) +
                                                 ": " + fault->text);
      }
    }
    index = end;
  }

  Image image{*kind, std::vector<Cell>(rows * IMAGE_COLUMNS)};
  for (size_t i = 0; i < image.cells.size(); ++i) {
    image.cells[i].character = layers[kGlyphs][i];
    // Background 1 and foreground 7 make 17h. Both values were limited by read_row, so the result
    // fits in a byte with bit 7 clear.
    image.cells[i].attribute =
        static_cast<uint8_t>(layers[kBackground][i] << 4 | layers[kForeground][i]);
  }
  if (auto fault = check_cells(*kind, image.cells)) {
    return fail(first_line[kGlyphs] + fault->row - 1,
                "row " + std::to_string(fault->row) + ", column " + std::to_string(fault->column) +
                    ": " + fault->text);
  }
  return ParseResult{std::move(image), {}};
}

std::string check(const Image& image, std::string_view file_name) {
  const auto fault = check_cells(image.kind, image.cells);
  if (!fault) return {};
  return std::string(file_name) + ": row " + std::to_string(fault->row) + ", column " +
         std::to_string(fault->column) + ": " + fault->text;
}

// Checks nothing itself: the row count comes from the number of cells, not from the kind, and a
// wrong count shows only when the text is parsed. The blank line put before each header is spacing
// that parse skips.
std::string write(const Image& image) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const int rows = static_cast<int>(image.cells.size()) / IMAGE_COLUMNS;
  std::string out;
  out += "# Screen image; the layout of this file is described in images/FORMAT.md.\n";
  out += std::string(kMagic) + std::string(kind_name(image.kind)) + "\n";
  for (int layer = 0; layer < kLayerCount; ++layer) {
    out += "\n";
    out += kHeaders[layer];
    out += "\n";
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < IMAGE_COLUMNS; ++column) {
        const Cell& cell = image.cells[row * IMAGE_COLUMNS + column];
        if (layer == kGlyphs) {
          if (cell.character == 0) {
            // Appending the glyph of 00h would give a plain space, which reads back as 20h, so the
            // symbol keeps the two codes apart.
            out += "\u2400";
          } else {
            cp437::append_utf8(out, cell.character);
          }
        } else if (layer == kForeground) {
          out += kHex[cell.attribute & 0x0F];
        } else {
          // Bit 7 is kept, not masked off: an attribute of 97h gives the digit 9, which parse
          // refuses, so the bit isn't lost silently.
          out += kHex[(cell.attribute >> 4) & 0x0F];
        }
      }
      out += "|\n";
    }
  }
  return out;
}

}  // namespace image_source
