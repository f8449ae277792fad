// The .bin reader on files as other editors write them, and the writer read
// back.
#include "app/bin_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Rows of cells whose bytes tell their place; `extra` overwrites the start.
std::string cell_bytes(int rows, const std::string& extra = "") {
  std::string bytes;
  for (int i = 0; i < rows * 80; ++i) {
    bytes += static_cast<char>('A' + i % 26);
    // Attributes stay below 0x70, so bit 7 is never set. Cell 30, for one, holds 'E' (30 % 26 = 4)
    // with attribute 0x1E.
    bytes += static_cast<char>(i % 0x70);
  }
  // The start is overwritten, not pushed along, so the data stays a whole number of rows.
  bytes.replace(0, extra.size(), extra);
  return bytes;
}

// Overwrites in place: the record keeps its length as long as `at` plus the size of `bytes` stays
// within it.
void put(std::string& record, size_t at, const std::string& bytes) {
  record.replace(at, bytes.size(), bytes);
}

// A record laid out by hand, the way another program would fill it.
std::string foreign_record(uint32_t file_size, uint8_t comments, uint8_t flags) {
  std::string r(128, ' ');
  put(r, 0, "SAUCE00");
  put(r, 7, "city at night");
  put(r, 42, "someone");
  put(r, 62, "somewhere");
  put(r, 82, "19961231");
  // Low byte first: 320 is 0x140, so the four bytes are 40 01 00 00.
  for (int i = 0; i < 4; ++i) r[90 + i] = static_cast<char>(file_size >> 8 * i);
  r[94] = 5;
  // The width is stored halved: 40 stands for 80 columns.
  r[95] = 40;
  // The length is given because the literal holds zero bytes, where a plain C string would end.
  put(r, 96, std::string("\x50\x00\x02\x00\x00\x00\x00\x00", 8));  // width, rows: some fill them
  r[104] = static_cast<char>(comments);
  r[105] = static_cast<char>(flags);
  // 7 letters and 15 zeros make 22 bytes, which fill the record from 106 to its end at 128.
  put(r, 106, std::string("IBM VGA") + std::string(15, '\0'));
  return r;
}

TEST(BinRead, TakesFilesAsEditorsWriteThem) {
  const std::string data = cell_bytes(2);
  // Cells may hold the end mark and the record's id; only the file's end counts.
  const std::string tricky = cell_bytes(2,
                                        "\x1A"
                                        "SAUCE00");
  // Two lines of 64 bytes after the id; the record that follows must count 2 comments to match.
  const std::string comments = "COMNT" + std::string(64, 'c') + std::string(64, 'd');
  struct Case {
    const char* what;
    std::string file;
    std::string cells;
    bool has_sauce;
  };
  // The 320 in the records is the size of the cells alone, 2 rows of 160 bytes, without end mark,
  // comments or record.
  const Case cases[] = {
      {"no record", data, data, false},
      {"record", data + '\x1A' + foreign_record(320, 0, 0x0C), data, true},
      {"comments, iCE colours", data + '\x1A' + comments + foreign_record(320, 2, 0x01), data,
       true},
      {"end mark and id inside the cells", tricky + '\x1A' + foreign_record(320, 0, 0), tricky,
       true},
      {"end mark and id inside, no record", tricky, tricky, false},
  };
  for (const Case& c : cases) {
    const bin_text::ReadResult r = bin_text::read(c.file, "art.bin");
    ASSERT_EQ(r.error, "") << c.what;
    // A cell is two bytes. The sizes must agree before memcmp, which would otherwise read past the
    // shorter one.
    ASSERT_EQ(r.cells.size() * 2, c.cells.size()) << c.what;
    EXPECT_EQ(std::memcmp(r.cells.data(), c.cells.data(), c.cells.size()), 0) << c.what;
    ASSERT_EQ(r.sauce.has_value(), c.has_sauce) << c.what;
    if (c.has_sauce) {
      EXPECT_EQ(r.sauce->title, "city at night") << c.what;
      EXPECT_EQ(r.sauce->author, "someone") << c.what;
      EXPECT_EQ(r.sauce->group, "somewhere") << c.what;
      EXPECT_EQ(r.sauce->date, "19961231") << c.what;
      EXPECT_EQ(r.sauce->tinfo[0], 80) << c.what;
      EXPECT_EQ(r.sauce->tinfo[1], 2) << c.what;
      EXPECT_EQ(r.sauce->font, "IBM VGA") << c.what;
    }
  }
}

TEST(BinWrite, ReadsBackItsCellsAndCutsLongTextToItsField) {
  std::vector<Cell> cells(3 * 80);
  for (size_t i = 0; i < cells.size(); ++i) {
    // The 240 cells take the characters 255 down to 16, so high and control codes make the trip
    // too, while attributes keep bit 7 clear.
    cells[i] = {static_cast<uint8_t>(255 - i % 256), static_cast<uint8_t>(i % 0x80)};
  }
  const std::string title(40, 't');
  const std::string bytes = bin_text::write(
      cells.data(), cells.size(), title, {"an author whose name is long", "a group", "20261223"});
  const bin_text::ReadResult r = bin_text::read(bytes, "x.bin");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.cells.size(), cells.size());
  EXPECT_EQ(std::memcmp(r.cells.data(), cells.data(), cells.size() * 2), 0);
  ASSERT_TRUE(r.sauce);
  // The title field is 35 bytes and the author field 20, so both texts lose their ends without an
  // error.
  EXPECT_EQ(r.sauce->title, std::string(35, 't'));
  EXPECT_EQ(r.sauce->author, "an author whose name");
  EXPECT_EQ(r.sauce->group, "a group");
  EXPECT_EQ(r.sauce->file_size, 480u);
}

}  // namespace
