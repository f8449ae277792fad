// The window and the page draw a frame again only when the monitor would show it
// differently: same_picture has to agree with the rasteriser itself.
#include "frontends/raster/picture_change.h"

#include <gtest/gtest.h>

#include <functional>

#include "frontends/raster/raster.h"

namespace {

// The shared starting picture: the cases below edit copies of it, so their expected results lean
// on its frame number, its cursor cell and its attributes.
pc::Frame a_screen() {
  pc::Frame f;
  f.number = 100;  // cursor lit (100 & 8 == 0), blinking cells lit (100 & 16 == 0)
  for (size_t i = 0; i < f.cells.size(); ++i) {
    // Bit 7 of 1Eh is clear, so no cell blinks until a case sets that bit.
    f.cells[i] = {static_cast<uint8_t>('A' + i % 26), 0x1E};
  }
  // Sixteen different colours, each component within the DAC's 0-63, so that a cell changing from
  // one colour number to another changes its dots.
  for (int c = 0; c < 16; ++c) {
    f.colors[c] = {static_cast<uint8_t>(c * 4), static_cast<uint8_t>(63 - c), 21};
  }
  // Counted from 0, as in cell(column, row): column 79 and row 24 are the last, and row 25 is
  // already off the screen.
  f.cursor_column = 10;
  f.cursor_row = 5;
  return f;
}

// An empty function leaves the frame as it is. The flag says whether the two frames should
// rasterise to equal dots.
struct Case {
  const char* what;
  std::function<void(pc::Frame&)> before;  // both frames
  std::function<void(pc::Frame&)> after;   // the second one only
  bool same;
};

TEST(SamePicture, AgreesWithTheRasteriser) {
  // Takes the cursor out of the picture, so that a later frame number can change only the blinking
  // cells.
  const auto hidden = [](pc::Frame& f) { f.cursor_enabled = false; };
  // 9Eh is 1Eh with bit 7 set: with blinking on, the cell looks like its neighbours while lit and
  // loses its character while dark.
  const auto blinking_cell = [](pc::Frame& f) { f.cell(1, 1).attribute = 0x9E; };
  // The steps in frame number pick the phases. 100 + 8 = 108 has bit 3 set: cursor dark. 100 + 16
  // = 116 has bit 3 clear and bit 4 set: cursor lit, blinking cells dark. 100 + 32 = 132 has both
  // clear: everything lit again.
  const Case cases[] = {
      {"the same frame", nullptr, nullptr, true},
      {"a later frame, the cursor off", hidden, [](pc::Frame& f) { f.number += 8; }, true},
      {"a later frame, the cursor lit in both", nullptr, [](pc::Frame& f) { f.number += 16; },
       true},
      {"the cursor gone dark", nullptr, [](pc::Frame& f) { f.number += 8; }, false},
      {"the cursor moved", nullptr, [](pc::Frame& f) { f.cursor_column = 11; }, false},
      {"the cursor moved while dark", [](pc::Frame& f) { f.number = 8; },
       [](pc::Frame& f) { f.cursor_row = 7; }, true},
      {"the cursor moved, no lines to it",
       [](pc::Frame& f) {
         // A start line below the end line gives a cursor with no lines, so moving it changes no
         // dots.
         f.cursor_start = 9;
         f.cursor_end = 3;
       },
       [](pc::Frame& f) { f.cursor_row = 7; }, true},
      {"the cursor moved off the screen", nullptr, [](pc::Frame& f) { f.cursor_row = 25; }, false},
      {"the cursor's shape", nullptr, [](pc::Frame& f) { f.cursor_start = 0; }, false},
      {"a CGA shape and the lines it scales to", nullptr,
       [](pc::Frame& f) {
         f.cursor_start = 13;
         f.cursor_end = 14;
       },
       true},
      {"a blinking cell in its dark half",
       [&](pc::Frame& f) {
         blinking_cell(f);
         hidden(f);
       },
       [](pc::Frame& f) { f.number += 16; }, false},
      {"a blinking cell, lit in both",
       [&](pc::Frame& f) {
         blinking_cell(f);
         hidden(f);
       },
       [](pc::Frame& f) { f.number += 32; }, true},
      {"bit 7 as bright background, later",
       [&](pc::Frame& f) {
         blinking_cell(f);
         hidden(f);
         // With blinking off, 9Eh means background 9 in both phases, so the step to frame 116
         // changes nothing.
         f.blink_enabled = false;
       },
       [](pc::Frame& f) { f.number += 16; }, true},
      {"blinking turned off", blinking_cell, [](pc::Frame& f) { f.blink_enabled = false; }, false},
      {"a character", nullptr, [](pc::Frame& f) { f.cell(79, 24).character = '!'; }, false},
      {"an attribute", nullptr, [](pc::Frame& f) { f.cells[0].attribute = 0x1F; }, false},
      {"a colour of the palette", nullptr, [](pc::Frame& f) { f.colors[14].b += 1; }, false},
  };
  for (const Case& c : cases) {
    pc::Frame a = a_screen();
    if (c.before) c.before(a);
    // Copied after the first edit and before the second, so the frames differ by the second edit
    // alone.
    pc::Frame b = a;
    if (c.after) c.after(b);
    const raster::Picture pa = raster::rasterise(a);
    const raster::Picture pb = raster::rasterise(b);
    const bool drawn_alike = pa.pixels == pb.pixels;
    EXPECT_EQ(raster::same_picture(a, b), drawn_alike) << c.what;
    // Checks the table against the rasteriser too: an edit that failed to change the dots as
    // described would otherwise pass unnoticed above.
    EXPECT_EQ(drawn_alike, c.same) << c.what << " (the case itself)";
    // The cells to draw again hold every dot that changed, and are none
    // when none did.
    const raster::Cells cells = raster::changed_cells(a, b);
    EXPECT_EQ(cells.empty(), drawn_alike) << c.what;
    int outside = 0;
    for (int y = 0; y < raster::HEIGHT; ++y) {
      for (int x = 0; x < raster::WIDTH; ++x) {
        const int row = y / raster::CELL_HEIGHT;
        const int column = x / raster::CELL_WIDTH;
        // The bounds are inclusive. This finds only a rectangle that is too small; one covering
        // the whole screen would pass, and the next test checks the exact bounds.
        const bool in = row >= cells.first_row && row <= cells.last_row &&
                        column >= cells.first_column && column <= cells.last_column;
        if (pa.at(x, y) != pb.at(x, y) && !in) ++outside;
      }
    }
    EXPECT_EQ(outside, 0) << c.what << ": dots changed outside the cells drawn again";
  }
}

// A blink draws again no more than the cells it changes: the end screen's
// cursor its one cell, blinking cells theirs.
TEST(ChangedCells, ABlinkIsOnlyTheCellsThatBlink) {
  struct Blink {
    const char* what;
    std::function<void(pc::Frame&)> set;
    int frames;  // on from the first frame
    // In the order first row, last row, first column, last column; {} means nothing to draw again.
    raster::Cells cells;
  };
  const auto blinking = [](pc::Frame& f) {
    f.cursor_enabled = false;
    // The arguments are column, then row: these cells are at row 3, column 7 and row 12, column
    // 40. The one rectangle holding both is {3, 12, 7, 40}, with the still cells between them.
    f.cell(7, 3).attribute = 0x9E;
    f.cell(40, 12).attribute = 0x8C;
  };
  const Blink blinks[] = {
      {"the cursor goes dark", nullptr, 8, {5, 5, 10, 10}},
      {"the cursor comes back", nullptr, 16, {}},
      {"two blinking cells go dark", blinking, 16, {3, 12, 7, 40}},
  };
  for (const Blink& blink : blinks) {
    pc::Frame a = a_screen();
    if (blink.set) blink.set(a);
    pc::Frame b = a;
    // From 100, 8 frames on the cursor is dark; 16 on it is lit again, while cells with bit 7 set
    // have gone dark.
    b.number += blink.frames;
    const raster::Cells got = raster::changed_cells(a, b);
    EXPECT_EQ(got.empty(), blink.cells.empty()) << blink.what;
    // Bounds are compared only when both sides have cells; a mismatch in emptiness has already
    // been reported above.
    if (got.empty() || blink.cells.empty()) continue;
    EXPECT_EQ(got.first_row, blink.cells.first_row) << blink.what;
    EXPECT_EQ(got.last_row, blink.cells.last_row) << blink.what;
    EXPECT_EQ(got.first_column, blink.cells.first_column) << blink.what;
    EXPECT_EQ(got.last_column, blink.cells.last_column) << blink.what;
  }
}

}  // namespace
