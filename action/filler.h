#pragma once
// The Filler fills the column it stops in, so that it completes at once.

#include <cstdint>

struct ActionRunSteps;

void draw_filler(int16_t row, int16_t col, int16_t accent);

// The Filler's impact: fills column col + 1 with colour 14 from the bottom
// up (nothing when col lies in the overflow zone or right of it), then
// settle_columns.
void fill_column(int16_t col);

// Runs one Filler; returns its last key code.
int16_t run_filler();
extern const ActionRunSteps filler_steps;
