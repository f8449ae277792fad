// The page names the screen on show from the PC's text memory alone: through
// a whole show each screen comes once, in the show's order.
#include "frontends/web/screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "images/screen_image.h"
#include "pc/console_cells.h"
#include "show/show.h"
#include "tests/support/run.h"

namespace {

using web::Screen;

void the_program() {
  program_startup();
  program_entry();
}

// The screens named through a run of the show, in order, and the frames
// they were named at.
struct Named {
  std::vector<Screen> screens;
  std::vector<pc::Frame> frames;
};

Named names_through(const std::string& keys) {
  Named named;
  Screen now = Screen::none;
  headless::HeadlessOptions options;
  options.keep = headless::HeadlessOptions::Keep::None;
  options.on_frame = [&](const pc::Frame& f) {
    const Screen next = web::screen_shown(f, now);
    if (next == now) return;
    now = next;
    named.screens.push_back(now);
    named.frames.push_back(f);
  };
  test_run::run(keys, the_program, options);
  return named;
}

const std::vector<Screen> SHOW = {Screen::title, Screen::document_1, Screen::document_2,
                                  Screen::document_3, Screen::end};

TEST(ScreenShown, EachScreenOnceInTheShowsOrder) {
  struct Case {
    const char* what;
    const char* keys;
  };
  const Case cases[] = {
      {"on at once", "at 60 tap Space at 250 tap Esc at 380 tap Esc at 510 tap Esc at 640 tap Esc"},
      // Left during the drop-in, and only at the end of a document.
      {"left early",
       "at 60 tap Space at 110 tap Enter at 240 tap Esc at 370 tap Enter at 500 tap Esc"},
      {"moved about",
       "at 60 tap Space at 250 tap PgDn at 320 tap Esc at 450 hold Down 40 "
       "tap Esc at 700 tap End at 780 tap Home at 800 tap Esc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Named named = names_through(c.keys);
    EXPECT_EQ(named.screens, SHOW);
  }
}

// A document is named once its own rows are in the window, under the
// footer; the picture screens once they are in place.
TEST(ScreenShown, NamedFromTheScreensOwnCells) {
  const Named named = names_through(
      "at 60 tap Space at 250 tap Esc at 380 tap Esc at 510 tap Esc "
      "at 640 tap Esc");
  ASSERT_EQ(named.screens, SHOW);
  const auto first_row_of = [](const pc::Frame& f, const Cell* image, int row) {
    for (int r = 0; r < 20; ++r) {
      if (pc::same_cells(&f.cell(0, r), image + row * IMAGE_COLUMNS, IMAGE_COLUMNS)) return true;
    }
    return false;
  };
  EXPECT_TRUE(
      pc::same_cells(named.frames[0].cells.data(), title_image, TITLE_ROWS * IMAGE_COLUMNS));
  // The drop-in brings a document's last row first.
  EXPECT_TRUE(first_row_of(named.frames[1], document_1, DOCUMENT_1_ROWS - 1));
  EXPECT_TRUE(first_row_of(named.frames[2], document_2, DOCUMENT_2_ROWS - 1));
  EXPECT_TRUE(first_row_of(named.frames[3], document_3, DOCUMENT_3_ROWS - 1));
  EXPECT_TRUE(pc::same_cells(named.frames[4].cells.data(), end_image, END_ROWS * IMAGE_COLUMNS));
}

// The frames of a run at the given numbers.
std::vector<pc::Frame> frames_at(const std::string& keys, const std::vector<int64_t>& numbers) {
  std::vector<pc::Frame> frames(numbers.size());
  headless::HeadlessOptions options;
  options.keep = headless::HeadlessOptions::Keep::None;
  options.on_frame = [&](const pc::Frame& f) {
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (f.number <= numbers[i]) frames[i] = f;
    }
  };
  test_run::run(keys, the_program, options);
  return frames;
}

// A document is told from one frame alone, wherever in it the reader is:
// the position bar the viewer redraws (the footer's third row, columns 7 to
// 31) is not the footer's, the rest of the footer is.
TEST(ScreenShown, ADocumentMovedOnIsToldFromItsFrameAlone) {
  const std::string keys =
      "at 60 tap Space at 250 tap End at 330 tap Esc at 450 tap PgDn at 520 tap Esc "
      "at 640 tap End at 720 tap Esc";
  const std::vector<pc::Frame> frames = frames_at(keys, {320, 510, 710});
  const Screen want[] = {Screen::document_1, Screen::document_2, Screen::document_3};
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i].number);
    ASSERT_FALSE(
        pc::same_cells(&frames[i].cell(6, 21 + 2), footer_image + 2 * IMAGE_COLUMNS + 6, 1))
        << "the bar's first cell as stored";
    EXPECT_EQ(web::screen_shown(frames[i], Screen::none), want[i]);
    EXPECT_EQ(web::screen_shown(frames[i], Screen::title), want[i]);
  }
  // Next to the bar, the footer's own cells: one changed, it is no footer.
  for (const int column : {5, 31}) {
    SCOPED_TRACE(column);
    pc::Frame f = frames[1];
    f.cell(column, 23).character = 'x';
    EXPECT_EQ(web::screen_shown(f, Screen::title), Screen::title);
  }
}

// A cell of code 00h shows as a blank, whatever its colour: rows of them in
// the window are no row of any document, and leave it named.
TEST(ScreenShown, RowsOfNulAreBlank) {
  const pc::Frame shown = frames_at(
      "at 60 tap Space at 250 tap Esc at 380 tap PgDn at 450 tap Esc at 580 tap Esc", {440})[0];
  ASSERT_EQ(web::screen_shown(shown, Screen::none), Screen::document_2);
  for (const uint8_t attribute : {0x00, 0x07, 0x4F}) {
    SCOPED_TRACE(static_cast<int>(attribute));
    pc::Frame f = shown;
    std::fill(&f.cell(0, 10), &f.cell(0, 20), pc::Cell{0x00, attribute});
    EXPECT_EQ(web::screen_shown(f, Screen::none), Screen::document_2);
  }
}

// What fits no screen, or more than one, names none.
TEST(ScreenShown, KeepsTheLastNameWhenTheCellsDoNotTell) {
  pc::Frame blank;
  blank.cells.fill({' ', 0x07});
  EXPECT_EQ(web::screen_shown(blank, Screen::title), Screen::title);

  pc::Frame heading = blank;
  pc::put_cells(&heading.cell(0, 21), footer_image, FOOTER_ROWS * IMAGE_COLUMNS);
  EXPECT_EQ(web::screen_shown(heading, Screen::document_1), Screen::document_1)
      << "a footer over an empty window";
  // The heading's first seven rows, the same in documents 2 and 3.
  pc::put_cells(heading.cells.data(), document_2, 7 * IMAGE_COLUMNS);
  ASSERT_EQ(std::memcmp(document_2, document_3, 7 * 160), 0);
  EXPECT_EQ(web::screen_shown(heading, Screen::document_1), Screen::document_1);
  // Its eighth row names the document.
  pc::put_cells(heading.cells.data(), document_3, 8 * IMAGE_COLUMNS);
  EXPECT_EQ(web::screen_shown(heading, Screen::document_1), Screen::document_3);
  // A row that is in no document.
  heading.cell(0, 12).character = 'Q';
  EXPECT_EQ(web::screen_shown(heading, Screen::document_1), Screen::document_1);
}

}  // namespace
