#pragma once
// The Stamper lays a trail of colour-4 blocks; the Flipper inverts a row.

#include <cstdint>

// The Stamper looks like an ordinary block; accent is not used.
void draw_stamper(int16_t row, int16_t col, int16_t accent);
void draw_flipper(int16_t row, int16_t col, int16_t accent);

// Leaves a colour-4 block in a cell the Stamper has just left, when the cell
// lies left of the overflow zone; sets colour 4 either way.
void stamp_cell(int16_t row, int16_t col);
// The Flipper's impact at (row, col): inverts the row from col back to
// column 1, or fills it from the left edge when col < 1. Ends with
// settle_columns.
void flip_row(int16_t row, int16_t col);
