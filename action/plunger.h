#pragma once
// The Plunger spreads out the end of the row it meets; the Filler fills the
// column it stops in.

#include <cstdint>

void draw_plunger(int16_t row, int16_t col, int16_t accent);
void draw_filler(int16_t row, int16_t col, int16_t accent);

// The Plunger's impact at (row, col): an empty cell inserted at col, col - 1
// and col - 2 in turn, or a random block in column 1 when col < 1. Ends with
// settle_columns.
void plunge_row(int16_t row, int16_t col);
// The Filler's impact: fills column col + 1 with colour 14 from the bottom
// up (nothing when col >= 18), then settle_columns.
void fill_column(int16_t col);
