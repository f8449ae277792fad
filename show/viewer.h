// The document viewer: a 20-row window on a document, the footer under it
// and the position bar in the footer.
#pragma once

#include <cstdint>

#include "images/screen_image.h"

constexpr int16_t WINDOW_ROWS = 20;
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
