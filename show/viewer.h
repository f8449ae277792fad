// The document viewer: a 20-row window on a document, the footer under it
// and the position bar in the footer.
#pragma once

#include <cstdint>

#include "images/screen_image.h"

// Where it draws, in the screen's rows and columns from 1: the window on rows
// 1-20, the footer's FOOTER_ROWS rows from row 22, and the bar's 25 cells on
// row 24 from column 7, between the footer's '(' and ')'.
constexpr int16_t WINDOW_ROWS = 20;
constexpr int16_t FOOTER_FIRST_ROW = 22;
constexpr int16_t BAR_ROW = 24;
constexpr int16_t BAR_FIRST_COLUMN = 7;
constexpr int16_t BAR_CELLS = 25;

void show_document(const Cell* document, const Cell* footer, int16_t row_count);
void draw_footer(const Cell* footer);
void draw_position_bar(int16_t filled);

// The bar's scale, row_count / 25 rounded to single precision, as the
// single's IEEE 754 bit pattern; row_count from 1 to 32767.
uint32_t compute_bar_scale(int16_t row_count);
// Bright cells of the bar for window position p (0 <= p <= row_count):
// p / scale formed in double precision, truncated.
int16_t bar_length(uint32_t bar_scale, int16_t position);
