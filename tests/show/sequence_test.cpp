#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pc/console_cells.h"
#include "show_support.h"
#include "tests/support/hardware_trace.h"

namespace {

using pc::Frame;
using pc::Machine;

void the_program() {
  program_startup();
  program_entry();
}

bool rows_equal(const Frame& f, int screen_row, const Cell* image, int image_row, int count) {
  return pc::same_cells(&f.cell(0, screen_row - 1), image + (image_row - 1) * 80, count * 80);
}

struct Doc {
  const Cell* cells;
  int rows;
};

const Doc kDocs[3] = {
    {document_1, DOCUMENT_1_ROWS}, {document_2, DOCUMENT_2_ROWS}, {document_3, DOCUMENT_3_ROWS}};

bool footer_shown(const Frame& f) {
  // Rows 22, 23 and 25 as stored; row 24 outside the bar's cells.
  return rows_equal(f, 22, footer_image, 1, 2) && rows_equal(f, 25, footer_image, 4, 1) &&
         pc::same_cells(&f.cell(0, 23), footer_image + 2 * 80, 6) &&
         pc::same_cells(&f.cell(31, 23), footer_image + 2 * 80 + 31, 49);
}

// Which screen a frame shows: "title", "doc1".."doc3" (a whole window), "end", or "".
std::string screen_of(const Frame& f) {
  if (rows_equal(f, 1, title_image, 1, TITLE_ROWS)) return "title";
  if (rows_equal(f, 1, end_image, 1, END_ROWS)) return "end";
  if (!footer_shown(f)) return "";
  for (int d = 0; d < 3; ++d) {
    for (int p = 20; p <= kDocs[d].rows; ++p) {
      if (rows_equal(f, 1, kDocs[d].cells, p - 19, 20)) return "doc" + std::to_string(d + 1);
    }
  }
  return "";
}

bool black(const Frame& f) {
  for (const pc::Rgb& c : f.colors) {
    if (c.r || c.g || c.b) return false;
  }
  return true;
}

// Title key at 60, Esc in each document once it is browsing.
const char* kOrdinaryVisit = "at 60 tap Space  at 230 tap Esc  at 380 tap Esc  at 620 tap Esc";

TEST(Sequence, ShowsTheScreensInOrderWithAFadeToBlackBetween) {
  const auto r = test_run::run(kOrdinaryVisit, the_program);
  std::vector<std::string> order;
  std::vector<size_t> first_frame, last_frame;
  for (size_t i = 0; i < r.frames.size(); ++i) {
    const std::string s = screen_of(r.frames[i]);
    if (s.empty()) continue;
    if (order.empty() || order.back() != s) {
      order.push_back(s);
      first_frame.push_back(i);
      last_frame.push_back(i);
    }
    last_frame.back() = i;
  }
  ASSERT_EQ(order, (std::vector<std::string>{"title", "doc1", "doc2", "doc3", "end"}));
  for (size_t k = 1; k < order.size(); ++k) {
    bool went_black = false;
    for (size_t i = last_frame[k - 1]; i <= first_frame[k]; ++i) went_black |= black(r.frames[i]);
    EXPECT_TRUE(went_black) << "between " << order[k - 1] << " and " << order[k];
    EXPECT_FALSE(black(r.frames[last_frame[k]])) << order[k] << " is shown in colour";
  }
}

TEST(Sequence, EndsWithTheFarewellLineAndTheMachineAsFound) {
  const auto r = test_run::run(
      "at 60 tap Space  at 100 tap A tap B  at 230 tap Esc  at 300 press LCtrl press LAlt "
      "tap Delete release LAlt release LCtrl  at 380 tap Esc  at 620 tap Esc",
      the_program);
  const Frame& f = r.final;
  EXPECT_TRUE(rows_equal(f, 1, end_image, 1, END_ROWS));
  EXPECT_EQ(headless::row_text(f, 19),
            "thanks for reading vantrel#3 the final issue!" + std::string(35, ' '));
  for (int col = 1; col <= 45; ++col) EXPECT_EQ(headless::cell_attr(f, col, 19), 0x07) << col;
  for (int row : {17, 18, 20, 21, 25}) EXPECT_EQ(headless::row_text(f, row), std::string(80, ' '));
  EXPECT_TRUE(f.cursor_enabled);
  EXPECT_EQ(f.cursor_start, 13);  // 0607h, as the CRTC holds it
  EXPECT_EQ(f.cursor_end, 14);
  EXPECT_EQ(pc::Machine::get().memory()[0x461] << 8 | pc::Machine::get().memory()[0x460], 0x0607);
  EXPECT_EQ(f.cursor_column, 0);
  EXPECT_EQ(f.cursor_row, 19);
  const pc::Rgb found[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                             {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(f.colors[c], found[c]) << "colour " << c;
  Machine& m = Machine::get();
  const uint8_t* ivt9 = m.memory() + 36;
  EXPECT_EQ(ivt9[0] | ivt9[1] << 8, 0xE987);
  EXPECT_EQ(ivt9[2] | ivt9[3] << 8, 0xF000);
  EXPECT_EQ(m.memory()[0x41A], m.memory()[0x41C]);  // nothing typed is left for DOS
}

// The show takes the keyboard vector before anything else, saves the palette
// before it changes it and hides the cursor; at the end it gives back the
// palette, then the cursor, and the vector last.
TEST(Sequence, TakesTheMachineOverAndGivesItBackInOrder) {
  std::vector<std::string> taking_over, giving_back;
  test_run::run(kOrdinaryVisit, [&] {
    program_startup();
    hardware_trace::steps().clear();
    hardware_trace::record(true);
    show_issue();
    taking_over = hardware_trace::steps();
    hardware_trace::steps().clear();
    finish_show();
    giving_back = hardware_trace::steps();
    hardware_trace::record(false);
  });
  ASSERT_GE(taking_over.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(taking_over.begin(), taking_over.begin() + 4),
            (std::vector<std::string>{"vector 9 set", "palette read", "cursor shape",
                                      "palette written"}));
  EXPECT_EQ(std::count(taking_over.begin(), taking_over.end(), "vector 9 set"), 1);
  EXPECT_EQ(std::count(taking_over.begin(), taking_over.end(), "palette read"), 1);
  EXPECT_EQ(giving_back,
            (std::vector<std::string>{"palette written", "cursor shape", "vector 9 set"}));
}

TEST(Sequence, EscHeldFromTheTitleOnPassesThroughEveryDocument) {
  const auto r = test_run::run("at 60 press Esc", the_program);
  // Each document shows only its last row at the top before it returns.
  int seen = 0;
  for (int d = 0; d < 3; ++d) {
    for (const Frame& f : r.frames) {
      if (footer_shown(f) && rows_equal(f, 1, kDocs[d].cells, kDocs[d].rows, 1) &&
          f.cell(0, 1).character == ' ') {
        ++seen;
        break;
      }
    }
  }
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(rows_equal(r.final, 1, end_image, 1, END_ROWS));
  // Left before its first bar, the last document leaves red on black.
  for (int col = 1; col <= 45; ++col) EXPECT_EQ(headless::cell_attr(r.final, col, 19), 0x04);
}

TEST(Sequence, TheStartAttributeShowsUntilTheFirstDocumentIsLeft) {
  headless::HeadlessOptions options;
  options.screen = pc::dos_prompt_screen(0x07);
  options.screen[3 * pc::SCREEN_COLUMNS].attribute =
      0x9E;  // blinking yellow on blue under the cursor
  const auto r = test_run::run(kOrdinaryVisit, the_program, options);
  bool title = false, doc1 = false, doc2 = false, doc3 = false;
  for (const Frame& f : r.frames) {
    const std::string s = screen_of(f);
    const auto row_attributes = [&](int row, uint8_t mask, uint8_t want) {
      for (int col = 1; col <= 80; ++col) {
        if ((headless::cell_attr(f, col, row) & mask) != want) return false;
      }
      return true;
    };
    if (s == "title") {
      title = true;
      EXPECT_TRUE(row_attributes(24, 0xFF, 0x1E) && row_attributes(25, 0xFF, 0x1E));
    } else if (s == "doc1") {
      doc1 = true;
      EXPECT_TRUE(row_attributes(21, 0xFF, 0x1E));
    } else if (s == "doc2" || s == "doc3") {
      (s == "doc2" ? doc2 : doc3) = true;
      EXPECT_TRUE(row_attributes(21, 0x70, 0x00)) << s;
    } else if (s == "end") {
      for (int row = 17; row <= 25; ++row) EXPECT_TRUE(row_attributes(row, 0x70, 0x00));
    }
  }
  EXPECT_TRUE(title && doc1 && doc2 && doc3);
}

// The frames at which the title is first fully up and at which its fade-out starts.
std::pair<int64_t, int64_t> title_frames(const std::string& keys) {
  const auto r = test_run::run(keys + " at 200 press Esc", the_program);
  int64_t up = -1;
  for (const Frame& f : r.frames) {
    if (screen_of(f) != "title") continue;
    if (up < 0 && f.colors[7].r == 42) up = f.number;
    if (up >= 0 && f.colors[7].r < 42) return {up, f.number};
  }
  return {up, -1};
}

TEST(Sequence, TheTitleWaitsForAMakeCodeInThePort) {
  // A key held since before goes at once: the fade-out follows the fade-in's
  // last step and its final frame.
  const auto held = title_frames("at 30 press A  at 150 release A");
  EXPECT_EQ(held.second, held.first + 2);
  // A tap during the fade-in leaves a break code: the wait goes on to the next key.
  const auto tapped = title_frames("at 30 tap A  at 100 tap B");
  EXPECT_LT(tapped.first, 100);
  EXPECT_EQ(tapped.second, 101);
  // Nothing pressed yet: the port shows the release of the Enter that started us.
  EXPECT_EQ(title_frames("at 120 tap Space").second, 121);
}

}  // namespace
