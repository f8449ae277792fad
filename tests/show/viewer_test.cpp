#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "show_support.h"

namespace {

using namespace show_test;

// The frame at which a key pressed `after` frames into the run acts.
std::string at(size_t frame, const std::string& what) {
  return "at " + std::to_string(frame) + " " + what + "\n";
}

// The drop-in start of a plain run of a document of `rows`, as a frame number.
int64_t drop_in_frame(int rows) {
  const ViewerRun v = run_viewer(rows, "at 600 tap Esc");
  return v.run.frames[v.drop_in_start()].number;
}

// Bright cells by window position, from position 20 on: the position over
// the single-precision rows / 25, truncated.
const std::map<int, std::vector<int>> kBars = {
    {21, {23, 25}},
    {53, {9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 16,
          17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25}},
    {89, {5,  5,  6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  10, 10,
          10, 10, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 14, 14, 14, 14, 15, 15,
          15, 16, 16, 16, 16, 17, 17, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20,
          20, 21, 21, 21, 21, 22, 22, 22, 23, 23, 23, 23, 24, 24, 24, 25}},
    {134,
     {3,  3,  4,  4,  4,  4,  4,  5,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  7,  7,  7,  7,  7,
      8,  8,  8,  8,  8,  8,  9,  9,  9,  9,  9,  10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 12,
      12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 16, 16, 16,
      16, 16, 16, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19, 19, 20, 20, 20, 20,
      20, 21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24}}};

int bar_at(int rows, int position) {
  return kBars.at(rows).at(static_cast<size_t>(position - 20));
}

struct BarCase {
  int rows, position, bright;
};

TEST(PositionBar, LengthsForTheThreeDocuments) {
  const BarCase cases[] = {
      {89, 20, 5},    {89, 22, 6},    {89, 40, 11},   {89, 60, 16},   {89, 80, 22},
      {89, 88, 24},   {89, 89, 25},   {53, 20, 9},    {53, 22, 10},   {53, 40, 18},
      {53, 41, 19},   {53, 53, 25},   {134, 20, 3},   {134, 22, 4},   {134, 60, 11},
      {134, 109, 20}, {134, 129, 24}, {134, 133, 24}, {134, 134, 24},
  };
  for (const BarCase& c : cases) {
    const uint32_t scale = compute_bar_scale(static_cast<int16_t>(c.rows));
    EXPECT_EQ(bar_length(scale, static_cast<int16_t>(c.position)), c.bright)
        << c.rows << " rows at " << c.position;
  }
  const auto scale = [](int rows) {
    return static_cast<double>(std::bit_cast<float>(compute_bar_scale(static_cast<int16_t>(rows))));
  };
  EXPECT_FLOAT_EQ(static_cast<float>(scale(134)), 5.36000013f);
  EXPECT_GT(scale(134), 5.36);
  EXPECT_LT(scale(89), 3.56);
  EXPECT_LT(scale(53), 2.12);
}

// A document of no rows has no scale, and so no bar. Worked out in a child
// that an alarm ends: a loop that never ends fails here instead of hanging.
TEST(PositionBar, NoRowsGiveNoScaleAndNoBar) {
  EXPECT_EXIT(
      {
        alarm(60);
        const bool none = compute_bar_scale(0) == 0 && compute_bar_scale(-1) == 0 &&
                          compute_bar_scale(INT16_MIN) == 0 && bar_length(0, 10) == 0;
        std::_Exit(none ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_NE(compute_bar_scale(1), 0u);
}

TEST(PositionBar, DrawsBrightCellsFirstAndLeavesTheAttributeDim) {
  const headless::HeadlessResult r = test_run::run([] {
    set_text_background(0);
    draw_position_bar(0);
    EXPECT_EQ(text_attribute, 0x07);
    draw_position_bar(25);
    EXPECT_EQ(text_attribute, 0x07);
    draw_position_bar(11);
  });
  EXPECT_EQ(bar_shown(r.final), 11);
}

class DropInAndRewind : public testing::TestWithParam<int> {};

TEST_P(DropInAndRewind, SlideInOneRowPerFrameThenRewindToTheFirstPage) {
  const int rows = GetParam();
  const ViewerRun v = run_viewer(rows, "at 400 tap Esc");
  ASSERT_TRUE(v.returned) << v.run.result.message;
  const size_t start = v.drop_in_start();
  const auto& frames = v.run.frames;
  ASSERT_EQ(kBars.at(rows).size(), static_cast<size_t>(rows - 19));
  // Drop-in: frame i shows the last i rows on screen rows 1 ... i, the footer's own slot.
  for (int i = 1; i <= 19; ++i) {
    const pc::Frame& f = frames[start + i - 1];
    EXPECT_EQ(row_shown(f, 1), rows - i + 1) << "drop-in frame " << i;
    EXPECT_EQ(row_shown(f, i), rows) << "drop-in frame " << i;
    EXPECT_EQ(row_shown(f, i + 1), 0) << "drop-in frame " << i;
    EXPECT_EQ(bar_shown(f), 0);
  }
  // Rewind: one frame per position from the last row up to 20, with its bar.
  for (int p = rows; p >= 20 && rows > 20; --p) {
    const pc::Frame& f = frames[start + 19 + (rows - p)];
    EXPECT_EQ(row_shown(f, 20), p) << "rewind at " << p;
    EXPECT_EQ(row_shown(f, 1), p - 19);
    EXPECT_EQ(bar_shown(f), bar_at(rows, p)) << "rewind at " << p;
  }
  // Then nothing moves until the key.
  const size_t browse = start + 19 + (rows > 20 ? rows - 19 : 0);
  EXPECT_EQ(frames[browse].cells, frames[browse - 1].cells);
  EXPECT_EQ(v.run.final.cells, frames[browse - 1].cells);
}

INSTANTIATE_TEST_SUITE_P(Viewer, DropInAndRewind, testing::Values(21, 53, 89, 134));

TEST(Viewer, TwentyRowsHaveNoRewindAndBrowseFromTheDropInsLastPicture) {
  const ViewerRun v = run_viewer(20, "at 200 tap Esc");
  ASSERT_TRUE(v.returned);
  const pc::Frame& f = v.run.final;
  EXPECT_EQ(row_shown(f, 1), 2);
  EXPECT_EQ(row_shown(f, 19), 20);
  EXPECT_EQ(row_shown(f, 20), 0);
  EXPECT_EQ(bar_shown(f), 0);
  EXPECT_EQ(v.attribute_at_return, 0x04);
}

TEST(Viewer, TheFirstRewindFrameOfTheLongDocumentShows24Cells) {
  const ViewerRun v = run_viewer(134, "at 400 tap Esc");
  EXPECT_EQ(bar_shown(v.run.frames[v.drop_in_start() + 19]), 24);
}

struct EscCase {
  const char* name;
  int frame_offset;   // Esc goes down this many frames after the drop-in starts
  int rows_drawn;     // screen rows showing document rows at the return
  int bottom_shown;   // document row on the lowest drawn screen row
  int bar;            // bright cells, 0 for the footer's own slot
  uint8_t attribute;  // text_attribute left behind
};
void PrintTo(const EscCase& c, std::ostream* os) {
  *os << c.name;
}

class EscapeBeforeBrowsing : public testing::TestWithParam<EscCase> {};

TEST_P(EscapeBeforeBrowsing, LeavesWhatWasDrawnAndTheAttribute) {
  const EscCase& c = GetParam();
  const int64_t d = drop_in_frame(53);
  const ViewerRun v = run_viewer(53, at(static_cast<size_t>(d + c.frame_offset), "press Esc"));
  ASSERT_TRUE(v.returned) << v.run.result.message;
  const pc::Frame& f = v.run.final;
  EXPECT_EQ(row_shown(f, c.rows_drawn), c.bottom_shown);
  if (c.rows_drawn < 20) {
    EXPECT_EQ(row_shown(f, c.rows_drawn + 1), 0);
  }
  EXPECT_EQ(bar_shown(f), c.bar);
  EXPECT_EQ(v.attribute_at_return, c.attribute);
}

// Esc pressed during frame d+k is read by the step drawn at the start of frame d+k+1.
INSTANTIATE_TEST_SUITE_P(Viewer, EscapeBeforeBrowsing,
                         testing::Values(EscCase{"before_the_drop_in", -5, 1, 53, 0, 0x04},
                                         EscCase{"in_a_drop_in_frame", 3, 5, 53, 0, 0x04},
                                         EscCase{"in_the_first_rewind_frame", 18, 20, 53, 0, 0x04},
                                         // The window of the frame, with the bar of the one before.
                                         EscCase{"in_a_later_rewind_frame", 22, 20, 49, 23, 0x07}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Viewer, EnterIsIgnoredUntilTheBrowsePhase) {
  const ViewerRun v = run_viewer(53, "at 1 press Enter");
  ASSERT_TRUE(v.returned) << v.run.result.message;
  EXPECT_EQ(row_shown(v.run.final, 20), 20);
  EXPECT_EQ(bar_shown(v.run.final), 9);
  EXPECT_EQ(v.attribute_at_return, 0x07);
}

// Browse-phase key moves on the 53-row document, frame by frame.
struct MoveCase {
  const char* name;
  std::string keys;          // after the browse phase has begun at frame b
  std::vector<int> windows;  // window bottom of frames b+first, b+first+1, ...
  int first;                 // offset of the first checked frame from the key's frame
  std::vector<int> bars;     // bar per checked frame (empty: by the table)
};
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

int64_t browse_frame() {
  return drop_in_frame(53) + 19 + 34 + 2;
}

class BrowseMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(BrowseMoves, MoveTheWindowOneRowPerFrame) {
  const MoveCase& c = GetParam();
  const int64_t b = browse_frame();
  std::string keys;
  for (size_t pos = 0; pos < c.keys.size();) {
    // "@k" stands for frame b + k.
    const size_t atsign = c.keys.find('@', pos);
    if (atsign == std::string::npos) {
      keys += c.keys.substr(pos);
      break;
    }
    keys += c.keys.substr(pos, atsign - pos);
    size_t end = atsign + 1;
    while (end < c.keys.size() && isdigit(static_cast<unsigned char>(c.keys[end]))) ++end;
    keys += "at " + std::to_string(b + std::stoll(c.keys.substr(atsign + 1, end - atsign - 1)));
    pos = end;
  }
  const ViewerRun v = run_viewer(53, keys + " wait 60 tap Esc");
  ASSERT_TRUE(v.returned) << v.run.result.message;
  for (size_t j = 0; j < c.windows.size(); ++j) {
    const int64_t frame = b + c.first + static_cast<int64_t>(j);
    const pc::Frame& f = v.run.frames[static_cast<size_t>(frame - v.run.frames[0].number)];
    EXPECT_EQ(row_shown(f, 20), c.windows[j]) << c.name << " frame " << j;
    const int bar = c.bars.empty() ? bar_at(53, c.windows[j]) : c.bars[j];
    EXPECT_EQ(bar_shown(f), bar) << c.name << " frame " << j;
  }
}

std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int p = from; from <= to ? p <= to : p >= to; from <= to ? ++p : --p) out.push_back(p);
  return out;
}

std::vector<int> with_last(std::vector<int> bars, int last) {
  bars.back() = last;
  return bars;
}

std::vector<int> bars_of(const std::vector<int>& windows) {
  std::vector<int> out;
  for (int p : windows) out.push_back(bar_at(53, p));
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, BrowseMoves,
    testing::Values(
        // The first frame of a page move redraws where it starts; the press is
        // read at once and the first frame is the next.
        MoveCase{"page_down", "@0 tap PgDn", range(20, 40), 1, {}},
        MoveCase{"page_down_to_the_end", "@0 tap PgDn @40 tap PgDn", range(40, 53), 41,
                 with_last(bars_of(range(40, 53)), 25)},
        MoveCase{"page_up_from_the_end",
                 "@0 press End @1 release End @5 tap PgUp",
                 range(53, 33),
                 6,
                 {}},
        MoveCase{"page_down_at_the_end_redraws_with_25",
                 "@0 press End @1 release End @5 tap PgDn",
                 {53, 53},
                 5,
                 {25, 25}},
        MoveCase{"page_up_at_the_top_redraws", "@0 tap PgUp", {20, 20}, 0, {}},
        MoveCase{"home_and_end_draw_at_once", "@0 tap End @10 tap Home", {53, 53}, 0, {25, 25}},
        MoveCase{"home_draws_at_once", "@0 tap End @10 tap Home", {20}, 10, {}},
        MoveCase{"held_down_one_row_per_frame", "@0 hold Down 5", range(20, 26), 0, {}},
        MoveCase{"keypad_down_acts_like_down", "@0 hold Kp2 2", range(20, 23), 0, {}},
        MoveCase{"up_at_the_top_does_nothing", "@0 hold Up 5", {20, 20, 20, 20, 20, 20}, 0, {}},
        // A tap lasts a frame, so the window moves two rows.
        MoveCase{"tap_up_then_tap_down",
                 "@0 tap End @5 tap Up @10 tap Down",
                 {53, 53, 53, 53, 53, 53, 52, 51, 51, 51, 51, 52, 53},
                 0,
                 {25, 25, 25, 25, 25, 25, 24, 24, 24, 24, 24, 24, 25}}),
    [](const auto& p) { return std::string(p.param.name); });

// In the long document the last row alone gives 24 by the scale; the keys
// that arrive there draw 25, PgUp keeps the scale.
TEST(Viewer, TheLastRowOfTheLongDocumentShows25AfterDownPgDnOrEnd) {
  const int64_t b = drop_in_frame(134) + 19 + 115 + 2;
  const auto last_bar_after = [&](const std::string& keys) {
    const ViewerRun v =
        run_viewer(134, "at " + std::to_string(b) + " " + keys + " wait 40 tap Esc");
    EXPECT_TRUE(v.returned) << v.run.result.message;
    EXPECT_EQ(row_shown(v.run.final, 20), 134) << keys;
    return bar_shown(v.run.final);
  };
  EXPECT_EQ(last_bar_after("tap End"), 25);
  EXPECT_EQ(last_bar_after("tap End wait 5 tap Up wait 5 tap Down"), 25);
  EXPECT_EQ(last_bar_after("tap End wait 5 tap PgUp wait 30 tap PgDn"), 25);
  EXPECT_EQ(last_bar_after("tap End wait 5 tap PgDn"), 25);
  // PgUp's first frame redraws the last window with the scale's 24.
  const ViewerRun v =
      run_viewer(134, "at " + std::to_string(b) + " tap End wait 5 tap PgUp wait 40 tap Esc");
  const auto& frames = v.run.frames;
  const size_t first = static_cast<size_t>(b + 7 - frames[0].number);  // tap End takes a frame
  EXPECT_EQ(row_shown(frames[first], 20), 134);
  EXPECT_EQ(bar_shown(frames[first]), 24);
  EXPECT_EQ(row_shown(frames[first + 1], 20), 133);
}

TEST(Viewer, CodesOutsideTheKeyTableDoNothing) {
  const int64_t b = browse_frame();
  const ViewerRun v = run_viewer(
      53, "at " + std::to_string(b) +
              " tap Left tap Right tap KpMinus tap Kp5 tap KpPlus tap A tap Space byte E0 "
              "byte E1 byte FA byte 7F tap F1 tap LShift wait 10 tap Esc");
  ASSERT_TRUE(v.returned) << v.run.result.message;
  for (const pc::Frame& f : v.run.frames) {
    if (f.number < b) continue;
    EXPECT_EQ(row_shown(f, 20), 20) << "frame " << f.number;
    EXPECT_EQ(bar_shown(f), 9) << "frame " << f.number;
  }
}

TEST(Viewer, KeypadEnterEndsTheCallLikeEnter) {
  const ViewerRun v = run_viewer(53, "at " + std::to_string(browse_frame()) + " tap KpEnter");
  EXPECT_TRUE(v.returned) << v.run.result.message;
}

}  // namespace
