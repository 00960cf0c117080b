#pragma once
// The Plunger spreads out the end of the row it meets: it inserts a gap
// before each of the three cells there.

#include <cstdint>

struct ActionRunSteps;

void draw_plunger(int16_t row, int16_t col, int16_t accent);

// The Plunger's impact at (row, col): an empty cell inserted at col, col - 1
// and col - 2 in turn, or a random block in column 1 when col < 1. Ends with
// settle_columns.
void plunge_row(int16_t row, int16_t col);

// Runs one Plunger; returns its last key code.
int16_t run_plunger();
extern const ActionRunSteps plunger_steps;
