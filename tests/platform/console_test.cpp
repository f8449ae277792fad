#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace {

using headless::cell_attr;
using headless::cell_char;

// The screen the code leaves; the run is expected to return.
pc::Frame run(const std::function<void()>& code, const headless::HeadlessOptions& options = {},
              std::source_location where = std::source_location::current()) {
  return test_run::run(code, options, where).final;
}

struct WriteCase {
  const char* name;
  int column, row;  // where writing starts
  std::string text;
  int end_column, end_row;
  bool scrolled;  // the marker on row 1 moved up and away
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteText : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteText, MovesTheCursorAndScrollsAsTheConsoleDoes) {
  const WriteCase& c = GetParam();
  const pc::Frame f = run([&] {
    console_startup();
    clear_screen();
    set_cursor_pos(1, 2);
    write_text("marker");
    set_cursor_pos(static_cast<int16_t>(c.column), static_cast<int16_t>(c.row));
    write_text(c.text.c_str());
  });
  EXPECT_EQ(f.cursor_column + 1, c.end_column);
  EXPECT_EQ(f.cursor_row + 1, c.end_row);
  EXPECT_EQ(headless::row_text(f, c.scrolled ? 1 : 2).substr(0, 6), "marker");
}

INSTANTIATE_TEST_SUITE_P(
    Console, WriteText,
    testing::Values(WriteCase{"line_feed_then_return", 1, 19, "abc\n\r", 1, 20, false},
                    WriteCase{"line_feed_keeps_column", 10, 5, "x\n", 11, 6, false},
                    WriteCase{"wraps_past_column_80", 79, 3, "abc", 2, 4, false},
                    WriteCase{"last_cell_scrolls_at_once", 80, 25, "z", 1, 25, true},
                    // Reaching row 25 is not going below it.
                    WriteCase{"text_on_row_25_does_not_scroll", 1, 25, "abc", 4, 25, false},
                    WriteCase{"line_feed_onto_row_25_does_not", 7, 24, "\n", 7, 25, false},
                    WriteCase{"wrap_onto_row_25_does_not", 80, 24, "yz", 2, 25, false},
                    WriteCase{"line_feed_on_row_25_scrolls", 5, 25, "\n", 5, 25, true},
                    WriteCase{"return_only", 40, 7, "\r", 1, 7, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Console, ScrollBlanksTheNewRowInTextAttribute) {
  const pc::Frame f = run([] {
    console_startup();
    clear_screen();
    set_cursor_pos(80, 25);
    set_text_color(14);
    set_text_background(1);
    write_text("z");
  });
  EXPECT_EQ(cell_char(f, 80, 24), 'z');
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(cell_char(f, col, 25), ' ');
    EXPECT_EQ(cell_attr(f, col, 25), 0x1E);
  }
}

TEST(Console, PutBlockCopiesARectangleAndIgnoresBadBounds) {
  Cell cells[6];
  for (int i = 0; i < 6; ++i) cells[i] = Cell{static_cast<uint8_t>('a' + i), 0x1F};
  const pc::Frame f = run([&] {
    put_block(10, 3, 12, 4, cells);
    put_block(0, 1, 3, 1, cells);    // left < 1
    put_block(0, 2, 3, 2, cells);    // left < 1, which would begin on row 1's last cell
    put_block(79, 1, 81, 1, cells);  // right > 80
    put_block(5, 25, 7, 26, cells);  // bottom > 25
    put_block(5, 6, 4, 6, cells);    // left > right
  });
  EXPECT_EQ(headless::row_text(f, 3).substr(9, 3), "abc");
  EXPECT_EQ(headless::row_text(f, 4).substr(9, 3), "def");
  EXPECT_EQ(cell_attr(f, 12, 4), 0x1F);
  EXPECT_EQ(headless::row_text(f, 1), headless::row_text(run([] {}), 1));
  EXPECT_EQ(cell_char(f, 5, 6), ' ');
  EXPECT_EQ(headless::row_text(f, 1), "C:\\>cd MAGS" + std::string(69, ' '));
  EXPECT_EQ(headless::row_text(f, 2), std::string(80, ' '));
  EXPECT_EQ(f.cursor_row, 3);  // the cursor stays where the prompt left it
}

// A block that reaches one row past the last is refused whole: none of it
// lands on row 25, nor in the memory after the screen's 4000 bytes.
TEST(Console, PutBlockPastTheLastRowWritesNothing) {
  Cell cells[2 * 80];
  for (Cell& cell : cells) cell = Cell{'x', 0x4F};
  uint8_t after[160] = {};
  const pc::Frame f = run([&] {
    for (uint16_t i = 0; i < 160; ++i)
      poke_byte(TEXT_SEGMENT, static_cast<uint16_t>(4000 + i), 0xA5);
    put_block(1, 25, 80, 26, cells);
    for (uint16_t i = 0; i < 160; ++i)
      after[i] = peek_byte(TEXT_SEGMENT, static_cast<uint16_t>(4000 + i));
  });
  EXPECT_EQ(headless::row_text(f, 25), std::string(80, ' '));
  for (int i = 0; i < 160; ++i) EXPECT_EQ(after[i], 0xA5) << "byte " << 4000 + i;
}

TEST(Console, StartupTakesTheAttributeUnderTheCursorWithoutBlink) {
  headless::HeadlessOptions options;
  options.screen = pc::dos_prompt_screen(0x07);
  options.screen[3 * pc::SCREEN_COLUMNS].attribute =
      0x9E;  // blinking yellow on blue under the cursor
  uint8_t seen = 0;
  const pc::Frame f = run(
      [&] {
        console_startup();
        seen = text_attribute;
        clear_screen();
      },
      options);
  EXPECT_EQ(seen, 0x1E);
  EXPECT_EQ(cell_attr(f, 1, 1), 0x1E);
  EXPECT_EQ(cell_attr(f, 80, 25), 0x1E);
  EXPECT_EQ(f.cursor_column, 0);
  EXPECT_EQ(f.cursor_row, 0);
}

TEST(Console, ColourSettersChangeOnlyTheirBits) {
  run([] {
    text_attribute = 0xF0;
    set_text_color(0x0C);
    EXPECT_EQ(text_attribute, 0x7C);  // bit 7 comes from the colour too
    set_text_color(0x8A);
    EXPECT_EQ(text_attribute, 0xFA);
    set_text_background(0x0B);  // only bits 0-2 count
    EXPECT_EQ(text_attribute, 0xBA);
  });
}

TEST(Console, CursorShapeGoesThroughTheVideoBios) {
  const pc::Frame hidden = run([] { set_cursor_shape(CURSOR_NONE); });
  EXPECT_FALSE(hidden.cursor_enabled);
  const pc::Frame normal = run([] {
    set_cursor_shape(CURSOR_NONE);
    set_cursor_shape(CURSOR_NORMAL);
  });
  EXPECT_TRUE(normal.cursor_enabled);
  // 0607h, as the CRTC of the 16-line font holds it.
  EXPECT_EQ(normal.cursor_start, 13);
  EXPECT_EQ(normal.cursor_end, 14);
}

}  // namespace
