/*
 * Names the screen in the PC's text memory by comparing the frame's cells with the stored images.
 * screen_shown tries the title and end pictures first, then asks for the viewer's footer, and only
 * under it looks for the window's rows in the three documents. Nothing is kept between calls: the
 * caller passes the last answer as `before` and gets it back when the cells do not settle the
 * matter.
 */
#include "frontends/web/screens.h"

#include "images/screen_image.h"
#include "pc/console_cells.h"
#include "show/viewer.h"

namespace web {
namespace {

// The viewer's footer and the position bar in it that the viewer redraws,
// from 0: the footer's first row on the screen, the bar's row in the footer
// and its first column.
constexpr int FOOTER_TOP = FOOTER_FIRST_ROW - 1;
// Both rows count from 1, so their difference already counts from 0.
constexpr int FOOTER_BAR_ROW = BAR_ROW - FOOTER_FIRST_ROW;
constexpr int BAR_LEFT = BAR_FIRST_COLUMN - 1;

const pc::Cell* screen_row(const pc::Frame& frame, int row) {
  return &frame.cell(0, row);
}

ScreenImage image_row(ScreenImage image, int row) {
  return image + row * IMAGE_COLUMNS;
}

bool image_at_top(const pc::Frame& frame, ScreenImage image, int rows) {
  return pc::same_cells(frame.cells.data(), image, rows * IMAGE_COLUMNS);
}

bool footer_in_place(const pc::Frame& frame) {
  for (int r = 0; r < FOOTER_ROWS; ++r) {
    const pc::Cell* shown = screen_row(frame, FOOTER_TOP + r);
    ScreenImage stored = image_row(footer_image, r);
    // The bar's own cells may hold anything; only those on either side of it must match.
    if (r != FOOTER_BAR_ROW) {
      if (!pc::same_cells(shown, stored, IMAGE_COLUMNS)) return false;
      continue;
    }
    constexpr int after_bar = BAR_LEFT + BAR_CELLS;
    if (!pc::same_cells(shown, stored, BAR_LEFT) ||
        !pc::same_cells(shown + after_bar, stored + after_bar, IMAGE_COLUMNS - after_bar)) {
      return false;
    }
  }
  return true;
}

// Goes by characters alone, whatever the colours; 0 counts as a space.
bool blank_row(const pc::Cell* row) {
  for (int c = 0; c < IMAGE_COLUMNS; ++c) {
    if (row[c].character != ' ' && row[c].character != 0) return false;
  }
  return true;
}

// Looks at any height in the document, so the scroll position need not be known.
bool document_has_row(ScreenImage document, int rows, const pc::Cell* row) {
  for (int r = 0; r < rows; ++r) {
    if (pc::same_cells(row, image_row(document, r), IMAGE_COLUMNS)) return true;
  }
  return false;
}

}  // namespace

Screen screen_shown(const pc::Frame& frame, Screen before) {
  if (image_at_top(frame, title_image, TITLE_ROWS)) return Screen::title;
  if (image_at_top(frame, end_image, END_ROWS)) return Screen::end;
  if (!footer_in_place(frame)) return before;
  struct Document {
    Screen screen;
    ScreenImage image;
    int rows;
  };
  static const Document documents[] = {{Screen::document_1, document_1, DOCUMENT_1_ROWS},
                                       {Screen::document_2, document_2, DOCUMENT_2_ROWS},
                                       {Screen::document_3, document_3, DOCUMENT_3_ROWS}};
  Screen found = Screen::none;
  for (const Document& d : documents) {
    bool all = true;
    bool any = false;
    for (int r = 0; r < WINDOW_ROWS && all; ++r) {
      const pc::Cell* row = screen_row(frame, r);
      // A blank row tells no document from another; a window of nothing else leaves `any` false
      // and matches none.
      if (blank_row(row)) continue;
      any = true;
      all = document_has_row(d.image, d.rows, row);
    }
    if (!any || !all) continue;
    if (found != Screen::none) return before;  // rows that two documents share
    found = d.screen;
  }
  return found == Screen::none ? before : found;
}

}  // namespace web
