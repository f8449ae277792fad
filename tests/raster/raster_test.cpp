// The rasteriser against what a VGA shows in the colour text mode.
#include "frontends/raster/raster.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "frontends/raster/font.h"
#include "platform/hardware.h"
#include "tests/support/run.h"

namespace {

// Colours far enough apart that every text colour is told apart.
pc::Frame blank_frame() {
  pc::Frame f;
  f.cells.fill({' ', 0x07});
  for (int c = 0; c < 16; ++c) {
    f.colors[c] = pc::Rgb{static_cast<uint8_t>(c * 4), static_cast<uint8_t>(63 - c * 4),
                          static_cast<uint8_t>(c * 2 + 1)};
  }
  f.cursor_enabled = false;
  return f;
}

uint32_t color(int c) {
  return raster::to_rgb(blank_frame().colors[c]);
}

void put(pc::Frame& f, int column, int row, uint8_t code, uint8_t attribute) {
  f.cell(column, row) = {code, attribute};
}

pc::Frame cell(uint8_t code, uint8_t attribute, int64_t number = 0, bool blink = true) {
  pc::Frame f = blank_frame();
  put(f, 0, 0, code, attribute);
  f.number = number;
  f.blink_enabled = blink;
  return f;
}

// Cursor over the blank cell at column 3, row 2 (0-based), whose colours are 14 on 1.
pc::Frame cursor(uint8_t start, uint8_t end, int64_t number = 0, bool enabled = true) {
  pc::Frame f = blank_frame();
  put(f, 3, 2, ' ', 0x1E);
  f.cursor_column = 3;
  f.cursor_row = 2;
  f.cursor_start = start;
  f.cursor_end = end;
  f.cursor_enabled = enabled;
  f.number = number;
  return f;
}
constexpr int CX = 3 * 9, CY = 2 * 16;  // the cursor cell's top left dot

// The machine's own snapshot after the program set DAC register 14h, which
// the attribute controller gives text colour 6.
pc::Frame after_dac_write() {
  pc::Machine& m = pc::Machine::boot(pc::BootOptions{});
  test_run::expect_returned(m.run([] {
    out_byte(0x3C8, 0x14);
    out_byte(0x3C9, 63);
    out_byte(0x3C9, 32);
    out_byte(0x3C9, 1);
  }));
  pc::Frame f = m.snapshot();
  f.cursor_enabled = false;
  f.cells[0] = {0xDB, 0x06};
  f.cells[1] = {0xDB, 0x07};
  return f;
}

struct Probe {
  int x, y;
  uint32_t rgb;
};

struct Case {
  const char* name;
  std::function<pc::Frame()> frame;
  std::vector<Probe> probes;
};

const Case kCases[] = {
    // The ninth column: the eighth again for C0h-DFh, background for the rest.
    {"NinthColumnOfFullBlock",
     [] { return cell(0xDB, 0x1E); },
     {{7, 0, color(14)}, {8, 0, color(14)}, {8, 15, color(14)}, {9, 0, color(0)}}},
    {"NinthColumnFollowsEighthLineByLine",
     [] { return cell(0xC0, 0x1E); },
     {{7, 7, color(14)}, {8, 7, color(14)}, {8, 6, color(1)}}},
    {"NinthColumnAtTheLastLineGraphic",
     [] { return cell(0xDF, 0x1E); },
     {{8, 0, color(14)}, {8, 15, color(1)}}},
    {"NinthColumnBlankForShade",
     [] { return cell(0xB1, 0x1E); },
     {{7, 0, color(14)}, {8, 0, color(1)}}},
    {"NinthColumnBlankForControlGlyph",
     [] { return cell(0x08, 0x1E); },
     {{7, 0, color(14)}, {8, 0, color(1)}, {8, 15, color(1)}}},
    // Blinking: the foreground shows for 16 frames of 32; the background is bits 4-6.
    {"BlinkOnAtFrame0", [] { return cell(0xDB, 0x9E, 0); }, {{0, 0, color(14)}}},
    {"BlinkOnAtFrame15", [] { return cell(0xDB, 0x9E, 15); }, {{4, 8, color(14)}}},
    {"BlinkOffAtFrame16", [] { return cell(0xDB, 0x9E, 16); }, {{0, 0, color(1)}}},
    {"BlinkOffAtFrame31", [] { return cell(0xDB, 0x9E, 31); }, {{8, 15, color(1)}}},
    {"BlinkOnAgainAtFrame32", [] { return cell(0xDB, 0x9E, 32); }, {{0, 0, color(14)}}},
    {"BlinkBackgroundDropsBit7", [] { return cell(' ', 0xC0, 0); }, {{0, 0, color(4)}}},
    {"BrightBackgroundWithoutBlink",
     [] { return cell(0xDB, 0xCE, 16, false); },
     {{0, 0, color(14)}, {8, 0, color(14)}, {9, 0, color(0)}}},
    {"BrightBackgroundWithoutBlinkBehindSpace",
     [] { return cell(' ', 0xC0, 16, false); },
     {{0, 0, color(12)}}},
    // The cursor: lit 8 frames of 16, all 9 dots wide, in the cell's foreground.
    {"NormalCursorOnLines13And14",
     [] { return cursor(13, 14); },
     {{CX, CY + 12, color(1)},
      {CX, CY + 13, color(14)},
      {CX + 8, CY + 14, color(14)},
      {CX, CY + 15, color(1)},
      {CX + 9, CY + 13, color(0)}}},
    {"CursorStillLitAtFrame7", [] { return cursor(13, 14, 7); }, {{CX + 4, CY + 13, color(14)}}},
    {"CursorDarkAtFrame8", [] { return cursor(13, 14, 8); }, {{CX + 4, CY + 13, color(1)}}},
    {"CursorDarkAtFrame15", [] { return cursor(13, 14, 15); }, {{CX + 4, CY + 14, color(1)}}},
    {"CursorLitAgainAtFrame16", [] { return cursor(13, 14, 16); }, {{CX + 4, CY + 14, color(14)}}},
    {"CursorDisabledByTheCrtc",
     [] { return cursor(13, 14, 0, false); },
     {{CX + 4, CY + 13, color(1)}}},
    // Exactly the CRTC's lines: the BIOS scaled a CGA shape before.
    {"FullCellBlock",
     [] { return cursor(0, 15); },
     {{CX, CY, color(14)}, {CX + 8, CY + 15, color(14)}}},
    {"UpperHalfOnlyAsTheCrtcSays",
     [] { return cursor(0, 7); },
     {{CX, CY, color(14)}, {CX, CY + 7, color(14)}, {CX, CY + 8, color(1)}}},
    {"LinesSixAndSevenStayThere",
     [] { return cursor(6, 7); },
     {{CX, CY + 5, color(1)},
      {CX, CY + 6, color(14)},
      {CX, CY + 7, color(14)},
      {CX, CY + 13, color(1)}}},
    {"EndPastTheCellStopsAtItsLastLine",
     [] { return cursor(14, 31); },
     {{CX, CY + 13, color(1)}, {CX, CY + 14, color(14)}, {CX, CY + 15, color(14)}}},
    {"TopLinesStayAsGiven",
     [] { return cursor(0, 1); },
     {{CX, CY, color(14)}, {CX, CY + 1, color(14)}, {CX, CY + 2, color(1)}}},
    {"VgaShapeAsGiven",
     [] { return cursor(14, 15); },
     {{CX, CY + 13, color(1)}, {CX, CY + 14, color(14)}, {CX, CY + 15, color(14)}}},
    {"OneLineCursorWhereStartIsEnd",
     [] { return cursor(14, 14); },
     {{CX, CY + 13, color(1)},
      {CX, CY + 14, color(14)},
      {CX + 8, CY + 14, color(14)},
      {CX, CY + 15, color(1)}}},
    {"StartAfterEndShowsNone",
     [] { return cursor(15, 14); },
     {{CX, CY + 14, color(1)}, {CX, CY + 15, color(1)}}},
    // Colours: palette register, then DAC, 6 bits widened to 8.
    {"ChangedDacRegisterThroughPalette",
     after_dac_write,
     {{0, 0, 0xFF8204}, {9, 0, 0xAAAAAA}, {0, 16, 0x000000}}},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class RasteriseCase : public testing::TestWithParam<Case> {};

TEST_P(RasteriseCase, ShowsWhatTheVgaShows) {
  const Case& c = GetParam();
  const raster::Picture p = raster::rasterise(c.frame());
  ASSERT_EQ(p.width, 720);
  ASSERT_EQ(p.height, 400);
  for (const Probe& probe : c.probes) {
    EXPECT_EQ(p.at(probe.x, probe.y), probe.rgb) << "at " << probe.x << "," << probe.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RasteriseCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return p.param.name; });

// The glyphs came from the console font by way of each code's Unicode
// character; two known VGA glyphs show they landed on their codes.
TEST(FontGlyphs, SitOnTheirCodePage437Codes) {
  const uint8_t smiley[16] = {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD,
                              0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00};
  const uint8_t capital_a[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(raster::font_glyphs[0x01][y], smiley[y]) << "line " << y;
    EXPECT_EQ(raster::font_glyphs['A'][y], capital_a[y]) << "line " << y;
    EXPECT_EQ(raster::font_glyphs[0x00][y], 0) << "00h is blank";
    EXPECT_EQ(raster::font_glyphs[0xDB][y], 0xFF) << "DBh is the full block";
  }
}

// Some rows only: those are as the whole picture has them, the cursor too
// when its row is among them, and every other dot is left as it was.
TEST(Rasterise, OnlyTheRowsAskedFor) {
  pc::Frame f = cursor(13, 14);
  for (int column = 0; column < 80; ++column) {
    for (int row = 0; row < 25; ++row)
      put(f, column, row, static_cast<uint8_t>(column + row), 0x1E);
  }
  const raster::Picture whole = raster::rasterise(f);
  constexpr uint32_t kUntouched = 0x12345678;
  for (const uint32_t rows : {0u, 1u << 2, 1u << 3 | 1u << 24, raster::ALL_ROWS & ~(1u << 2)}) {
    std::vector<uint32_t> dots(whole.pixels.size(), kUntouched);
    raster::rasterise(f, dots.data(), rows);
    for (int y = 0; y < raster::HEIGHT; ++y) {
      const bool drawn = (rows >> (y / raster::CELL_HEIGHT) & 1) != 0;
      for (int x = 0; x < raster::WIDTH; ++x) {
        ASSERT_EQ(dots[static_cast<size_t>(y) * raster::WIDTH + x],
                  drawn ? whole.at(x, y) : kUntouched)
            << "rows " << std::hex << rows << std::dec << ", dot " << x << "," << y;
      }
    }
  }
}

// Scaling: each dot `factor` wide; the 4:3 height shares the lines out as
// evenly as whole lines can.
TEST(Scale, RepeatsEverySourceLineItsShareOfTheHeight) {
  raster::Picture source{720, 400, std::vector<uint32_t>(720 * 400)};
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) source.pixels[y * 720 + x] = static_cast<uint32_t>(y << 12 | x);
  }
  struct Size {
    int factor;
    bool aspect;
    int width, height;
  };
  for (const Size s : {Size{1, false, 720, 400}, Size{2, false, 1440, 800}, Size{1, true, 720, 540},
                       Size{2, true, 1440, 1080}, Size{3, true, 2160, 1620}}) {
    SCOPED_TRACE(testing::Message() << s.factor << (s.aspect ? "x 4:3" : "x"));
    const raster::Picture out = raster::scale(source, s.factor, s.aspect);
    ASSERT_EQ(out.width, s.width);
    ASSERT_EQ(out.height, s.height);
    std::vector<int> repeats(400);
    for (int y = 0; y < out.height; ++y) {
      const int sy = static_cast<int>(out.at(0, y) >> 12);
      ASSERT_TRUE(y == 0 || sy == static_cast<int>(out.at(0, y - 1) >> 12) ||
                  sy == static_cast<int>(out.at(0, y - 1) >> 12) + 1)
          << "line " << y << " does not follow on";
      ++repeats[sy];
      for (int x : {0, s.factor - 1, s.factor, out.width - 1}) {
        ASSERT_EQ(out.at(x, y), source.at(x / s.factor, sy)) << x << "," << y;
      }
    }
    const std::set<int> counts(repeats.begin(), repeats.end());
    EXPECT_LE(*counts.rbegin() - *counts.begin(), 1);
    EXPECT_GE(*counts.begin(), s.height / 400);
  }
}

}  // namespace
