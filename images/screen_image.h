// Screen images: blocks of ready-made text-mode cells, 80 to a row.
#pragma once

#include <cstdint>

#include "platform/console.h"

// A ScreenImage is rows x 80 Cells, row-major, with no header; its row count
// belongs to the code that draws it. It is passed as its first Cell.
using ScreenImage = const Cell*;

constexpr int IMAGE_COLUMNS = 80;
constexpr int FOOTER_ROWS = 4;
constexpr int TITLE_ROWS = 23;
constexpr int DOCUMENT_1_ROWS = 89;
constexpr int DOCUMENT_2_ROWS = 53;
constexpr int DOCUMENT_3_ROWS = 134;
constexpr int END_ROWS = 16;
constexpr int IMAGE_STORE_ROWS =
    FOOTER_ROWS + TITLE_ROWS + DOCUMENT_1_ROWS + DOCUMENT_2_ROWS + DOCUMENT_3_ROWS + END_ROWS;

// The six images back to back, in this order: footer, title, document 1-3, end.
extern const Cell image_store[IMAGE_STORE_ROWS * IMAGE_COLUMNS];

extern const ScreenImage footer_image;
extern const ScreenImage title_image;
extern const ScreenImage document_1;
extern const ScreenImage document_2;
extern const ScreenImage document_3;
extern const ScreenImage end_image;
