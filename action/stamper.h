#pragma once
// The Stamper lays a trail of colour-4 blocks in every cell it leaves left of
// the overflow zone.

#include <cstdint>

struct ActionRunSteps;

// The Stamper looks like an ordinary block; accent is not used.
void draw_stamper(int16_t row, int16_t col, int16_t accent);

// Leaves a colour-4 block in a cell the Stamper has just left, when the cell
// lies left of the overflow zone; sets colour 4 either way.
void stamp_cell(int16_t row, int16_t col);

// Runs one Stamper; returns its last key code.
int16_t run_stamper();
extern const ActionRunSteps stamper_steps;
