#include "show/viewer.h"

#include "keyboard/keyboard.h"
#include "palette/palette.h"
#include "platform/console.h"

namespace {

constexpr uint8_t BAR_BRIGHT = 15;
constexpr uint8_t BAR_DIM = 7;
constexpr int SINGLE_BIAS = 127;
constexpr uint32_t SINGLE_FRACTION = 0x7FFFFF;

const Cell* document_row(const Cell* document, int16_t row) {
  return document + (row - 1) * IMAGE_COLUMNS;
}

// Window p: document rows p - 19 ... p on screen rows 1 ... 20.
void draw_window(const Cell* document, int16_t position) {
  put_block(1, 1, IMAGE_COLUMNS, WINDOW_ROWS, document_row(document, position - WINDOW_ROWS + 1));
}

}  // namespace

// Integers only, so that a PC without a coprocessor runs it. The scale is
// m / 2^shift with m of 24 bits, kept as the single's bit pattern.
uint32_t compute_bar_scale(int16_t row_count) {
  if (row_count < 1) return 0;
  constexpr uint32_t divisor = BAR_CELLS;
  uint32_t n = static_cast<uint32_t>(row_count);
  int shift = 0;
  while (n < divisor << 23) {  // until n / 25 has 24 bits
    n <<= 1;
    ++shift;
  }
  uint32_t m = n / divisor;
  if (n % divisor > divisor / 2) ++m;  // to the nearest; 25 is odd, so never a tie
  if (m == uint32_t{1} << 24) {
    m >>= 1;
    --shift;
  }
  return static_cast<uint32_t>(SINGLE_BIAS + 23 - shift) << 23 | (m & SINGLE_FRACTION);
}

// p * 2^shift / m, truncated, is p / bar_scale truncated: the exact quotient
// is never within 2^-24 below a whole number, so its rounding to double
// precision never reaches one. For p <= row_count, p * 2^shift is below
// 25 * 2^24 and fits.
int16_t bar_length(uint32_t bar_scale, int16_t position) {
  if (bar_scale == 0 || position <= 0) return 0;
  const uint32_t m = (bar_scale & SINGLE_FRACTION) | (SINGLE_FRACTION + 1);
  const int shift = SINGLE_BIAS + 23 - static_cast<int>(bar_scale >> 23);
  return static_cast<int16_t>((static_cast<uint32_t>(position) << shift) / m);
}

void draw_footer(const Cell* footer) {
  put_block(1, FOOTER_FIRST_ROW, IMAGE_COLUMNS,
            static_cast<int16_t>(FOOTER_FIRST_ROW + FOOTER_ROWS - 1), footer);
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
  const uint32_t bar_scale = compute_bar_scale(row_count);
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
