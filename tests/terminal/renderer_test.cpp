// The renderer's output fed to an independent terminal (libvterm): after
// every frame, that terminal's screen must be the stand-in's frame, cell by
// cell, in characters and colours.
#include "frontends/terminal/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/headless/headless.h"
#include "show/show.h"
#include "tests/support/run.h"
#include "tests/terminal/vterm_model.h"

namespace {

using terminal::Capabilities;
using terminal::ColorDepth;
using terminal::Renderer;
using vt_test::Model;

constexpr pc::Rgb kVga[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                              {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                              {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                              {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

void set_cell(pc::Frame& f, int row, int col, uint8_t ch, uint8_t attr) {
  f.cell(col, row) = {ch, attr};
}

// Document row n: every code page glyph turns up somewhere, in many
// colours, with runs of blanks between.
void document_row(pc::Frame& f, int screen_row, int n) {
  for (int c = 0; c < 80; ++c) {
    const bool gap = (c + n) % 11 < 3;
    const auto ch = static_cast<uint8_t>(gap ? 0x20 : (n * 37 + c * 13) % 256);
    const auto attr = static_cast<uint8_t>(((n + c / 8) % 15 + 1) | ((n / 3) % 8) << 4);
    set_cell(f, screen_row, c, ch, attr);
  }
}

// A document viewer's screen: rows from `top` on in rows 1-20, a footer below.
pc::Frame window(int top, int64_t number = 0) {
  pc::Frame f;
  f.number = number;
  for (int c = 0; c < 16; ++c) f.colors[c] = kVga[c];
  f.cursor_enabled = false;
  for (int r = 0; r < 20; ++r) document_row(f, r, top + r);
  for (int r = 20; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) set_cell(f, r, c, r == 23 ? '=' : 0xC4, r == 23 ? 0x0F : 0x19);
  }
  return f;
}

struct Mode {
  const char* name;
  Capabilities caps;
};

void PrintTo(const Mode& m, std::ostream* os) {
  *os << m.name;
}

class RendererInModel : public testing::TestWithParam<Mode> {
 protected:
  RendererInModel() : renderer_(GetParam().caps), model_(25, 80) {}

  // Sends `f` to the model; returns the bytes it took.
  size_t show(const pc::Frame& f) {
    std::string out;
    renderer_.render(f, out);
    model_.write(out);
    const std::string d = model_.differences(f, GetParam().caps.depth, renderer_.palette_mode());
    EXPECT_EQ(d, "") << "frame " << f.number;
    return out.size();
  }
  // What drawing one row afresh costs, to measure moves against.
  size_t one_row_bytes(const pc::Frame& f) {
    Renderer fresh(GetParam().caps);
    pc::Frame blank = f;
    for (int r = 1; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) set_cell(blank, r, c, ' ', 0x00);
    }
    std::string out;
    fresh.render(blank, out);
    return out.size();
  }

  Renderer renderer_;
  Model model_;
};

TEST_P(RendererInModel, FirstFrameShowsEveryCell) {
  pc::Frame f = window(0);
  // Control-code glyphs, and the three codes that show as blanks.
  for (int c = 0; c < 32; ++c) set_cell(f, 0, c, static_cast<uint8_t>(c), 0x1E);
  set_cell(f, 0, 40, 0xFF, 0x4F);
  set_cell(f, 0, 41, 0x7F, 0x4F);
  show(f);
}

// A screen of blanks, as the show starts from, and one mostly of blanks in
// another colour: where erasing paints the background, only the cells that
// are not of the erased kind are drawn.
TEST_P(RendererInModel, FirstFrameOfBlanks) {
  pc::Frame f = window(0);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) set_cell(f, r, c, ' ', 0x07);
  }
  f.cursor_enabled = true;
  const size_t black = show(f);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) set_cell(f, r, c, c < 70 ? ' ' : 'x', c < 70 ? 0x17 : 0x4E);
  }
  renderer_.invalidate();
  const size_t blue = show(f);
  if (GetParam().caps.erase_in_color) {
    EXPECT_LE(black, 200u);
    EXPECT_LE(blue, 25u * 10 * 3 + 400);
  }
}

TEST_P(RendererInModel, NothingChangedSendsNothing) {
  show(window(3));
  std::string out;
  renderer_.render(window(3), out);
  EXPECT_EQ(out, "");
}

TEST_P(RendererInModel, OneRowScrollCostsAboutOneRow) {
  show(window(10));
  pc::Frame next = window(11);
  next.cell(5, 23).attribute = 0x07;  // the position bar moves too
  const size_t up = show(next);
  const size_t down = show(window(10));
  if (GetParam().caps.scroll_region) {
    EXPECT_LT(up, 2 * one_row_bytes(next));
    EXPECT_LT(down, 2 * one_row_bytes(next));
  }
}

TEST_P(RendererInModel, ScrollOfSeveralRowsAtOnce) {
  show(window(10));
  show(window(13));  // frames skipped on a slow link
  show(window(9));
}

TEST_P(RendererInModel, PageMove) {
  show(window(0));
  show(window(20));
  show(window(40));
  show(window(20));
}

// The terminal's colours chosen for the VGA's, written out: the 16 in ANSI's
// order (red is 1, blue 4), the 256 by xterm's cube (0, 95, 135, 175, 215,
// 255) and grey ramp (8 to 238 by 10).
TEST(RendererColours, EachVgaColourHasItsTerminalColour) {
  const struct {
    pc::Rgb vga;
    int ansi, nearest16, nearest256;
  } cases[] = {
      {{0, 0, 0}, 0, 0, 16},       {{0, 0, 42}, 4, 4, 19},      {{0, 42, 0}, 2, 2, 34},
      {{0, 42, 42}, 6, 6, 37},     {{42, 0, 0}, 1, 1, 124},     {{42, 0, 42}, 5, 5, 127},
      {{42, 21, 0}, 3, 3, 130},    {{42, 42, 42}, 7, 7, 248},   {{21, 21, 21}, 8, 8, 240},
      {{21, 21, 63}, 12, 12, 63},  {{21, 63, 21}, 10, 10, 83},  {{21, 63, 63}, 14, 14, 87},
      {{63, 21, 21}, 9, 9, 203},   {{63, 21, 63}, 13, 13, 207}, {{63, 63, 21}, 11, 11, 227},
      {{63, 63, 63}, 15, 15, 231},
  };
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE("text colour " + std::to_string(c));
    EXPECT_EQ(terminal::ansi_index(c), cases[c].ansi);
    EXPECT_EQ(terminal::nearest_16(cases[c].vga), cases[c].nearest16);
    EXPECT_EQ(terminal::nearest_256(cases[c].vga), cases[c].nearest256);
  }
  // Colours of a fade or of the program's own, between the VGA's.
  const struct {
    pc::Rgb rgb;
    int nearest16, nearest256;
  } between[] = {
      {{10, 20, 30}, 8, 24},
      {{32, 32, 32}, 7, 244},
      {{3, 3, 3}, 0, 232},
      {{60, 5, 40}, 5, 199},
  };
  for (const auto& c : between) {
    SCOPED_TRACE(std::to_string(c.rgb.r) + "," + std::to_string(c.rgb.g) + "," +
                 std::to_string(c.rgb.b));
    EXPECT_EQ(terminal::nearest_16(c.rgb), c.nearest16);
    EXPECT_EQ(terminal::nearest_256(c.rgb), c.nearest256);
  }
}

// Some terminals (xterm) recolour the screen after a palette change only
// when more output follows: a frame whose only change is its colours must
// not end on the palette's string.
TEST(RendererPalette, ColourChangesAreFollowedByOutput) {
  Capabilities caps;
  caps.palette = true;
  Renderer r(caps);
  pc::Frame f = window(0);
  std::string out;
  r.render(f, out);
  for (int step = 1; step <= 3; ++step) {
    for (int c = 0; c < 16; ++c) {
      f.colors[c] = {static_cast<uint8_t>(kVga[c].r * (4 - step) / 4),
                     static_cast<uint8_t>(kVga[c].g * (4 - step) / 4),
                     static_cast<uint8_t>(kVga[c].b * (4 - step) / 4)};
    }
    out.clear();
    r.render(f, out);
    const size_t last_osc = out.rfind("\x1b]4;");
    ASSERT_NE(last_osc, std::string::npos) << "step " << step;
    const size_t end = out.find("\x1b\\", last_osc);
    ASSERT_NE(end, std::string::npos);
    EXPECT_GT(out.size(), end + 2) << "nothing after the palette at step " << step;
  }
}

// The end picture is drawn in colours of its own before the terminal's
// palette is put back: where the terminal was found with 16 colours only,
// those of the 256 that no reset of the 16 touches.
TEST(RendererPalette, OwnColoursOutliveThePalette) {
  for (ColorDepth depth : {ColorDepth::Basic16, ColorDepth::Indexed256}) {
    Capabilities caps;
    caps.palette = true;
    caps.depth = depth;
    Renderer r(caps);
    std::string out;
    r.render(window(0), out);
    r.use_own_colors();
    EXPECT_FALSE(r.palette_mode());
    out.clear();
    r.render(window(0), out);
    Model m(25, 80);
    m.write(out);
    // Every cell in the nearest of the 256 (16-255), none in the 16.
    EXPECT_EQ(m.differences(window(0), ColorDepth::Indexed256, false), "");
  }
}

TEST_P(RendererInModel, FadeOutAndIn) {
  pc::Frame f = window(5);
  show(f);
  size_t most = 0;
  for (int step = 20; step >= 0; --step) {
    for (int c = 0; c < 16; ++c) {
      f.colors[c] = {static_cast<uint8_t>(kVga[c].r * step / 20),
                     static_cast<uint8_t>(kVga[c].g * step / 20),
                     static_cast<uint8_t>(kVga[c].b * step / 20)};
    }
    ++f.number;
    most = std::max(most, show(f));
  }
  for (int c = 0; c < 16; ++c) f.colors[c] = kVga[c];
  ++f.number;
  show(f);
  // With the palette, a fade step is the 16 entries at most, no cells.
  if (renderer_.palette_mode()) {
    EXPECT_LE(most, 16u * 32 + 16);
  }
}

TEST_P(RendererInModel, RedrawnWholeAfterResize) {
  show(window(7));
  model_.resize(30, 100);
  renderer_.invalidate();
  show(window(7));
  show(window(8));
  model_.resize(25, 80);
  renderer_.invalidate();
  show(window(8));
}

TEST_P(RendererInModel, BlinkingCharactersOnSixteenFramesOffSixteen) {
  pc::Frame f = window(0);
  for (int c = 10; c < 20; ++c) set_cell(f, 2, c, 'B', 0x8E);
  for (int64_t n : {0, 15, 16, 31, 32, 48}) {
    f.number = n;
    show(f);
  }
  // Without blink, bit 7 is a bright background.
  f.blink_enabled = false;
  show(f);
}

TEST_P(RendererInModel, CursorAsTheFrameSays) {
  pc::Frame f = window(0);
  f.cursor_enabled = true;
  f.cursor_row = 19;
  f.cursor_column = 0;
  f.cursor_start = 13;
  f.cursor_end = 14;
  show(f);
  EXPECT_TRUE(model_.cursor_visible());
  EXPECT_EQ(model_.cursor_shape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(model_.cursor().row, 19);
  EXPECT_EQ(model_.cursor().col, 0);
  f.cursor_start = 0;  // a full block
  f.cursor_column = 79;
  show(f);
  EXPECT_EQ(model_.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(model_.cursor().col, 79);
  f.cursor_enabled = false;
  show(f);
  EXPECT_FALSE(model_.cursor_visible());
}

// The show itself, frame by frame: its fades, drop-ins, scrolls and pages.
TEST_P(RendererInModel, EveryFrameOfTheShow) {
  const headless::HeadlessResult run = test_run::run(
      "wait 60 tap Space wait 250 hold Down 30 hold Up 10 tap PgDn wait 40 tap End wait 5 "
      "tap Home wait 5 tap Esc wait 250 tap Esc wait 250 tap Esc wait 120",
      [] {
        program_startup();
        program_entry();
      });
  ASSERT_GT(run.frames.size(), 500u);
  for (const pc::Frame& f : run.frames) {
    show(f);
    if (HasFailure()) break;
  }
}

Capabilities caps(ColorDepth depth, bool palette, bool sync, bool scroll = true,
                  bool erase_in_color = false) {
  Capabilities c;
  c.depth = depth;
  c.palette = palette;
  c.synchronized = sync;
  c.scroll_region = scroll;
  c.erase_in_color = erase_in_color;
  return c;
}

std::string mode_name(const testing::TestParamInfo<Mode>& p) {
  return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RendererInModel,
    testing::Values(
        Mode{"truecolor", caps(ColorDepth::Direct, false, true)},
        Mode{"truecolor_erase_in_color", caps(ColorDepth::Direct, false, true, true, true)},
        Mode{"colors256", caps(ColorDepth::Indexed256, false, false)},
        Mode{"colors256_erase_in_color", caps(ColorDepth::Indexed256, false, false, true, true)},
        Mode{"palette", caps(ColorDepth::Direct, true, true)},
        Mode{"palette_erase_in_color", caps(ColorDepth::Direct, true, true, true, true)},
        Mode{"palette_unsynchronized", caps(ColorDepth::Indexed256, true, false)},
        Mode{"colors16", caps(ColorDepth::Basic16, false, false)},
        Mode{"no_scroll_region", caps(ColorDepth::Direct, false, false, false)},
        Mode{"no_colours", caps(ColorDepth::None, false, false)}),
    mode_name);

}  // namespace
