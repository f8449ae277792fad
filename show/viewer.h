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

// Bright cells of the bar for window position p: p / scale in double
// precision, truncated; scale is the single-precision row_count / 25.
int16_t bar_length(float bar_scale, int16_t position);
float compute_bar_scale(int16_t row_count);
