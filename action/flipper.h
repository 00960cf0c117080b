#pragma once
// The Flipper inverts a row: it empties blocks and fills gaps from where it
// hits back to column 1.

#include <cstdint>

struct ActionRunSteps;

void draw_flipper(int16_t row, int16_t col, int16_t accent);

// The Flipper's impact at (row, col): inverts the row from col back to
// column 1, or fills it from the left edge when col < 1. Ends with
// settle_columns.
void flip_row(int16_t row, int16_t col);

// Runs one Flipper; returns its last key code.
int16_t run_flipper();
extern const ActionRunSteps flipper_steps;
