/*
 * Turns screen cells into a BinaryText file with a SAUCE record at its end, and turns such a file
 * back into cells or an image. On the way out, write copies the cells, fills a Sauce and has
 * encode lay it out as 128 bytes. On the way in, read looks for the record at the very end, works
 * back from there to find where the cells stop, and checks the sizes before it copies anything.
 * import builds on read and adds the rules of one kind of image. Nothing is shared between calls,
 * and faults come back as text that begins with the file's name.
 */
#include "app/bin_text.h"

#include <algorithm>
#include <cstring>

namespace bin_text {
namespace {

constexpr std::string_view kId = "SAUCE";
constexpr std::string_view kVersion = "00";
constexpr std::string_view kCommentId = "COMNT";
constexpr size_t kCommentLineBytes = 64;

// Field offsets in the record.
constexpr size_t kVersionAt = 5, kTitleAt = 7, kAuthorAt = 42, kGroupAt = 62, kDateAt = 82,
                 kFileSizeAt = 90, kDataTypeAt = 94, kFileTypeAt = 95, kTInfoAt = 96,
                 kCommentsAt = 104, kFlagsAt = 105, kFontAt = 106;
// Each width reaches the next offset: 7 + 35 = 42, 42 + 20 = 62, 62 + 20 = 82, 82 + 8 = 90, and
// 106 + 22 = 128, the end of the record. A change to one moves the fields after it.
constexpr size_t kTitleBytes = 35, kNameBytes = 20, kDateBytes = 8, kFontBytes = 22;

// Pads the whole field first and then lays the text over it, so short text needs no second step
// and long text is cut at width without a terminator.
void put_text(uint8_t* out, std::string_view text, size_t width, uint8_t pad) {
  std::memset(out, pad, width);
  std::memcpy(out, text.data(), std::min(text.size(), width));
}

// Strips spaces and zero bytes from the end only, so either padding is undone. Spaces that a text
// really ended with are lost too.
std::string get_text(const uint8_t* in, size_t width) {
  std::string text(reinterpret_cast<const char*>(in), width);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

uint16_t get16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | in[1] << 8);
}

// Quotes bytes from a file for an error message. Control bytes and those from 0x7F up become '?',
// so they cannot disturb the terminal: 1Bh 31h is shown as '?1'.
std::string shown(std::string_view bytes) {
  std::string out = "'";
  for (const char c : bytes) out += c >= 0x20 && c < 0x7F ? c : '?';
  return out + "'";
}

}  // namespace

std::array<uint8_t, kSauceBytes> encode(const Sauce& sauce) {
  std::array<uint8_t, kSauceBytes> record{};
  uint8_t* r = record.data();
  put_text(r, kId, kId.size(), ' ');
  put_text(r + kVersionAt, kVersion, kVersion.size(), ' ');
  put_text(r + kTitleAt, sauce.title, kTitleBytes, ' ');
  put_text(r + kAuthorAt, sauce.author, kNameBytes, ' ');
  put_text(r + kGroupAt, sauce.group, kNameBytes, ' ');
  put_text(r + kDateAt, sauce.date, kDateBytes, ' ');
  // Low byte first, whatever the machine's own order: 4000 is 0FA0h and is stored as A0 0F 00 00.
  // decode builds it up again from the high byte down.
  for (int i = 0; i < 4; ++i) r[kFileSizeAt + i] = static_cast<uint8_t>(sauce.file_size >> 8 * i);
  r[kDataTypeAt] = sauce.data_type;
  r[kFileTypeAt] = sauce.file_type;
  for (size_t i = 0; i < sauce.tinfo.size(); ++i) {
    r[kTInfoAt + 2 * i] = static_cast<uint8_t>(sauce.tinfo[i]);
    r[kTInfoAt + 2 * i + 1] = static_cast<uint8_t>(sauce.tinfo[i] >> 8);
  }
  r[kCommentsAt] = sauce.comments;
  r[kFlagsAt] = sauce.flags;
  // The font name is a zero-terminated string, zero-padded.
  put_text(r + kFontAt, sauce.font, kFontBytes - 1, '\0');
  return record;
}

// The caller must have 128 readable bytes at record. Only the id is tested here; the version, type
// and sizes are left to read.
std::optional<Sauce> decode(const uint8_t* record) {
  if (std::memcmp(record, kId.data(), kId.size()) != 0) return std::nullopt;
  Sauce sauce;
  sauce.title = get_text(record + kTitleAt, kTitleBytes);
  sauce.author = get_text(record + kAuthorAt, kNameBytes);
  sauce.group = get_text(record + kGroupAt, kNameBytes);
  sauce.date = get_text(record + kDateAt, kDateBytes);
  sauce.file_size = 0;
  for (int i = 3; i >= 0; --i) sauce.file_size = sauce.file_size << 8 | record[kFileSizeAt + i];
  sauce.data_type = record[kDataTypeAt];
  sauce.file_type = record[kFileTypeAt];
  for (size_t i = 0; i < sauce.tinfo.size(); ++i) sauce.tinfo[i] = get16(record + kTInfoAt + 2 * i);
  sauce.comments = record[kCommentsAt];
  sauce.flags = record[kFlagsAt];
  sauce.font = get_text(record + kFontAt, kFontBytes);
  return sauce;
}

std::string write(const Cell* cells, size_t count, std::string_view title, const Credits& credits,
                  bool ice_colours) {
  std::string out(reinterpret_cast<const char*>(cells), count * sizeof(Cell));
  Sauce sauce;
  sauce.title = title;
  sauce.author = credits.author;
  sauce.group = credits.group;
  sauce.date = credits.date;
  // Taken before the end-of-file mark and the record are appended, because the size covers the
  // cells alone and read compares it with just those.
  sauce.file_size = static_cast<uint32_t>(out.size());
  // Bit 0 is added to the default flags, 12 becoming 13, so the spacing and aspect bits stay as
  // they are.
  if (ice_colours) sauce.flags |= 1;
  const auto record = encode(sauce);
  out += static_cast<char>(kEndOfFile);
  out.append(reinterpret_cast<const char*>(record.data()), record.size());
  return out;
}

ReadResult read(std::string_view bytes, std::string_view file_name) {
  const auto fail = [&](const std::string& what) {
    return ReadResult{{}, std::nullopt, std::string(file_name) + ": " + what};
  };
  const size_t size = bytes.size();
  const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
  std::string_view data = bytes;
  std::optional<Sauce> sauce;

  // The record is looked for only in the last 128 bytes. The size test keeps the pointer from
  // starting before the data.
  if (size >= kSauceBytes) sauce = decode(raw + size - kSauceBytes);
  if (sauce) {
    // Sauce has no version field, so the two bytes are taken from the file itself.
    const std::string_view version = bytes.substr(size - kSauceBytes + kVersionAt, 2);
    if (version != kVersion) return fail("SAUCE version " + shown(version) + ", expected '00'");
    // The comment block exists only when the count is not zero. Two lines make 5 + 2 * 64 = 133
    // bytes.
    const size_t comment_bytes =
        sauce->comments ? kCommentId.size() + kCommentLineBytes * sauce->comments : 0;
    // The 1 is for the end-of-file mark. This test must come before the subtractions below, which
    // are unsigned and would wrap round in a file that is too short.
    if (size < kSauceBytes + comment_bytes + 1) {
      if (!comment_bytes) return fail("no end-of-file mark (1Ah) before the SAUCE record");
      return fail("SAUCE record says " + std::to_string(sauce->comments) +
                  " comment lines, but the file is too short for them and the end-of-file mark");
    }
    const size_t comments_at = size - kSauceBytes - comment_bytes;
    if (comment_bytes && bytes.substr(comments_at, kCommentId.size()) != kCommentId) {
      return fail("SAUCE comment block does not start with 'COMNT'");
    }
    // With 4000 bytes of cells and two comment lines the file has 4000 + 1 + 133 + 128 = 4262
    // bytes, so comments_at is 4001, the mark is at 4000 and the data is the 4000 bytes before it.
    const size_t data_bytes = comments_at - 1;
    if (raw[data_bytes] != kEndOfFile) {
      return fail("no end-of-file mark (1Ah) before the SAUCE record");
    }
    if (sauce->data_type != kDataTypeBinaryText) {
      return fail("SAUCE data type " + std::to_string(sauce->data_type) + " is not BinaryText (5)");
    }
    if (sauce->file_type != kFileType80Columns) {
      return fail("SAUCE width is " + std::to_string(2 * sauce->file_type) +
                  " columns; images are 80 wide");
    }
    if (sauce->file_size != data_bytes) {
      return fail("SAUCE file size " + std::to_string(sauce->file_size) + " does not match the " +
                  std::to_string(data_bytes) + " bytes of data");
    }
    data = bytes.substr(0, data_bytes);
  } else if (size % kRowBytes != 0) {
    // Explain a record that lost its tail or gained stray bytes, rather than
    // only the odd size.
    const size_t tail = std::min(size, kSauceBytes * 2);
    // The last mark counts, and only within the final 256 bytes, so the same bytes further up
    // among the cells are not taken for a damaged record.
    const size_t mark = bytes.rfind("\x1ASAUCE");
    if (mark != std::string_view::npos && mark >= size - tail) {
      // Counted from the 'S' after the mark. With 4000 bytes of cells, a file of 4101 bytes gives
      // 100 and is cut short, while one of 4132 gives 131 and has 3 stray bytes. Exactly 128
      // cannot occur here, as decode would have found that record.
      const size_t record_bytes = size - mark - 1;
      if (record_bytes < kSauceBytes) {
        return fail("SAUCE record cut short: " + std::to_string(record_bytes) + " of 128 bytes");
      }
      return fail(std::to_string(record_bytes - kSauceBytes) +
                  " stray bytes after the SAUCE record");
    }
  }
  // This applies with or without a record, since a matching file size does not prove whole rows.
  // Empty data is tested by itself because 0 % 160 is 0.
  if (data.empty() || data.size() % kRowBytes != 0) {
    return fail(std::to_string(data.size()) +
                " bytes of cells is not a whole number of 160-byte rows (80 cells of character "
                "and attribute)");
  }
  ReadResult result;
  result.cells.resize(data.size() / sizeof(Cell));
  std::memcpy(result.cells.data(), data.data(), data.size());
  result.sauce = std::move(sauce);
  return result;
}

ImportResult import(std::string_view bytes, image_source::Kind kind, std::string_view file_name) {
  const auto fail = [](std::string what) { return ImportResult{std::nullopt, std::move(what)}; };
  ReadResult read_result = read(bytes, file_name);
  if (!read_result.error.empty()) return fail(read_result.error);
  // read has already made sure of whole rows, so the division is exact: 4000 bytes are 2000 cells
  // and 25 rows.
  const int rows = static_cast<int>(read_result.cells.size()) / IMAGE_COLUMNS;
  const std::string name(image_source::kind_name(kind));
  if (rows != image_source::rows_of(kind)) {
    return fail(std::string(file_name) + ": " + std::to_string(rows) + " rows; the image " + name +
                " has " + std::to_string(image_source::rows_of(kind)));
  }
  image_source::Image image{kind, std::move(read_result.cells)};
  if (std::string fault = image_source::check(image, file_name); !fault.empty()) {
    return fail(fault);
  }
  // The text must also get through the converter's reader, or the build
  // would refuse what we write into images/.
  const image_source::ParseResult again = image_source::parse(image_source::write(image), name);
  // The parsed copy serves only as a test; the image returned is the one made from the file's
  // cells. The parser was given the image's name, so the file's name is put in front here.
  if (!again.image) return fail(std::string(file_name) + ": " + again.error);
  return ImportResult{std::move(image), {}};
}

}  // namespace bin_text
