// The page names the screen on show from the PC's text memory alone: through
// a whole show each screen comes once, in the show's order.
#include "frontends/web/screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "images/screen_image.h"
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
      if (std::memcmp(f.text.data() + r * 160, image + row * IMAGE_COLUMNS, 160) == 0) return true;
    }
    return false;
  };
  EXPECT_EQ(std::memcmp(named.frames[0].text.data(), title_image, TITLE_ROWS * 160), 0);
  // The drop-in brings a document's last row first.
  EXPECT_TRUE(first_row_of(named.frames[1], document_1, DOCUMENT_1_ROWS - 1));
  EXPECT_TRUE(first_row_of(named.frames[2], document_2, DOCUMENT_2_ROWS - 1));
  EXPECT_TRUE(first_row_of(named.frames[3], document_3, DOCUMENT_3_ROWS - 1));
  EXPECT_EQ(std::memcmp(named.frames[4].text.data(), end_image, END_ROWS * 160), 0);
}

// What fits no screen, or more than one, names none.
TEST(ScreenShown, KeepsTheLastNameWhenTheCellsDoNotTell) {
  pc::Frame blank;
  for (size_t i = 0; i < blank.text.size(); i += 2) {
    blank.text[i] = ' ';
    blank.text[i + 1] = 0x07;
  }
  EXPECT_EQ(web::screen_shown(blank, Screen::title), Screen::title);

  pc::Frame heading = blank;
  std::memcpy(heading.text.data() + 21 * 160, footer_image, FOOTER_ROWS * 160);
  EXPECT_EQ(web::screen_shown(heading, Screen::document_1), Screen::document_1)
      << "a footer over an empty window";
  // The heading's first seven rows, the same in documents 2 and 3.
  std::memcpy(heading.text.data(), document_2, 7 * 160);
  ASSERT_EQ(std::memcmp(document_2, document_3, 7 * 160), 0);
  EXPECT_EQ(web::screen_shown(heading, Screen::document_1), Screen::document_1);
  // Its eighth row names the document.
  std::memcpy(heading.text.data(), document_3, 8 * 160);
  EXPECT_EQ(web::screen_shown(heading, Screen::document_1), Screen::document_3);
  // A row that is in no document.
  heading.text[12 * 160] = 'Q';
  EXPECT_EQ(web::screen_shown(heading, Screen::document_1), Screen::document_1);
}

}  // namespace
