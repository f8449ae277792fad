#include "frontends/web/screens.h"

#include <cstring>

#include "images/screen_image.h"
#include "show/viewer.h"

namespace web {
namespace {

constexpr int ROW_BYTES = IMAGE_COLUMNS * 2;
// The viewer's footer and the position bar in it that the viewer redraws,
// from 0: the footer's first row on the screen, the bar's row in the footer
// and its first column.
constexpr int FOOTER_TOP = FOOTER_FIRST_ROW - 1;
constexpr int FOOTER_BAR_ROW = BAR_ROW - FOOTER_FIRST_ROW;
constexpr int BAR_LEFT = BAR_FIRST_COLUMN - 1;

const uint8_t* screen_row(const pc::Frame& frame, int row) {
  return frame.text.data() + row * ROW_BYTES;
}

const uint8_t* image_row(ScreenImage image, int row) {
  return reinterpret_cast<const uint8_t*>(image + row * IMAGE_COLUMNS);
}

bool image_at_top(const pc::Frame& frame, ScreenImage image, int rows) {
  return std::memcmp(frame.text.data(), image, static_cast<size_t>(rows) * ROW_BYTES) == 0;
}

bool footer_in_place(const pc::Frame& frame) {
  for (int r = 0; r < FOOTER_ROWS; ++r) {
    const uint8_t* shown = screen_row(frame, FOOTER_TOP + r);
    const uint8_t* stored = image_row(footer_image, r);
    if (r != FOOTER_BAR_ROW) {
      if (std::memcmp(shown, stored, ROW_BYTES) != 0) return false;
      continue;
    }
    const size_t before_bar = BAR_LEFT * 2;
    const size_t after_bar = (BAR_LEFT + BAR_CELLS) * 2;
    if (std::memcmp(shown, stored, before_bar) != 0 ||
        std::memcmp(shown + after_bar, stored + after_bar, ROW_BYTES - after_bar) != 0) {
      return false;
    }
  }
  return true;
}

bool blank_row(const uint8_t* row) {
  for (int c = 0; c < IMAGE_COLUMNS; ++c) {
    if (row[c * 2] != ' ' && row[c * 2] != 0) return false;
  }
  return true;
}

bool document_has_row(ScreenImage document, int rows, const uint8_t* row) {
  for (int r = 0; r < rows; ++r) {
    if (std::memcmp(image_row(document, r), row, ROW_BYTES) == 0) return true;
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
      const uint8_t* row = screen_row(frame, r);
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
