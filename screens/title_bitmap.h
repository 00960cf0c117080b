#pragma once
// The title word in big blocks on the title page.

#include <cstdint>

constexpr int title_bitmap_rows = 5;
constexpr int title_bitmap_columns = 31;
// '#' a block, '.' empty.
extern const char title_bitmap[title_bitmap_rows][title_bitmap_columns + 1];

// Draws a block in colour 12 for every set cell: bitmap row i, column j at
// arena row i + 2, column j + 2. On screen only; the arena stays empty.
void draw_title_bitmap();
