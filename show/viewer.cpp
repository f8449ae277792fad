#include "show/viewer.h"

#include "keyboard/keyboard.h"
#include "palette/palette.h"
#include "platform/console.h"

namespace {

constexpr int16_t BAR_ROW = 24;
constexpr int16_t BAR_FIRST_COLUMN = 7;
constexpr uint8_t BAR_BRIGHT = 15;
constexpr uint8_t BAR_DIM = 7;

const Cell* document_row(const Cell* document, int16_t row) {
  return document + (row - 1) * IMAGE_COLUMNS;
}

// Window p: document rows p - 19 ... p on screen rows 1 ... 20.
void draw_window(const Cell* document, int16_t position) {
  put_block(1, 1, IMAGE_COLUMNS, WINDOW_ROWS, document_row(document, position - WINDOW_ROWS + 1));
}

}  // namespace

float compute_bar_scale(int16_t row_count) {
  return static_cast<float>(row_count / 25.0);
}

int16_t bar_length(float bar_scale, int16_t position) {
  return static_cast<int16_t>(static_cast<double>(position) / static_cast<double>(bar_scale));
}

void draw_footer(const Cell* footer) {
  put_block(1, 22, IMAGE_COLUMNS, 25, footer);
}

void draw_position_bar(int16_t filled) {
  set_text_color(BAR_BRIGHT);
  for (int16_t i = 1; i <= filled; ++i) {
    set_cursor_pos(static_cast<int16_t>(i + BAR_FIRST_COLUMN - 1), BAR_ROW);
    write_text("=");
  }
  set_text_color(BAR_DIM);
  if (filled < BAR_CELLS) {
    for (int16_t i = static_cast<int16_t>(filled + 1); i <= BAR_CELLS; ++i) {
      set_cursor_pos(static_cast<int16_t>(i + BAR_FIRST_COLUMN - 1), BAR_ROW);
      write_text("=");
    }
  }
}

void show_document(const Cell* document, const Cell* footer, int16_t row_count) {
  const float bar_scale = compute_bar_scale(row_count);
  draw_footer(footer);
  fade_in();
  restore_palette();
  set_text_color(4);
  set_text_background(0);

  // Drop-in: the end of the document slides down onto the empty screen.
  for (int16_t i = 1; i < WINDOW_ROWS; ++i) {
    wait_vertical_retrace();
    put_block(1, 1, IMAGE_COLUMNS, i, document_row(document, row_count - i + 1));
    if (read_scan_code() == SCAN_ESC) return;
  }

  // Rewind: on up through the document to its first page.
  if (row_count > WINDOW_ROWS) {
    for (int16_t p = row_count; p >= WINDOW_ROWS; --p) {
      wait_vertical_retrace();
      draw_window(document, p);
      if (read_scan_code() == SCAN_ESC) return;
      draw_position_bar(bar_length(bar_scale, p));
    }
  }

  // Browse: the port keeps the last code, so a held key acts on every pass.
  int16_t position = WINDOW_ROWS;
  for (;;) {
    const uint8_t code = read_scan_code();
    if (code == SCAN_ESC || code == SCAN_ENTER) return;
    switch (code) {
      case SCAN_HOME:
        position = WINDOW_ROWS;
        draw_window(document, position);
        draw_position_bar(bar_length(bar_scale, position));
        break;
      case SCAN_UP:
        if (position > WINDOW_ROWS) {
          --position;
          wait_vertical_retrace();
          draw_window(document, position);
          draw_position_bar(bar_length(bar_scale, position));
        }
        break;
      case SCAN_PGUP: {
        const int16_t target = position - WINDOW_ROWS > WINDOW_ROWS
                                   ? static_cast<int16_t>(position - WINDOW_ROWS)
                                   : WINDOW_ROWS;
        for (int16_t p = position; p >= target; --p) {
          wait_vertical_retrace();
          draw_window(document, p);
          draw_position_bar(bar_length(bar_scale, p));
        }
        position = target;
        break;
      }
      case SCAN_END:
        position = row_count;
        draw_window(document, position);
        draw_position_bar(BAR_CELLS);
        break;
      case SCAN_DOWN:
        if (position < row_count) {
          ++position;
          wait_vertical_retrace();
          draw_window(document, position);
          draw_position_bar(position == row_count ? BAR_CELLS : bar_length(bar_scale, position));
        }
        break;
      case SCAN_PGDN: {
        const int16_t target = position + WINDOW_ROWS < row_count
                                   ? static_cast<int16_t>(position + WINDOW_ROWS)
                                   : row_count;
        for (int16_t p = position; p <= target; ++p) {
          wait_vertical_retrace();
          draw_window(document, p);
          draw_position_bar(p == row_count ? BAR_CELLS : bar_length(bar_scale, p));
        }
        position = target;
        break;
      }
      default:
        break;
    }
  }
}
