#pragma once
// The Stamper lays a trail of colour-4 blocks in every cell it leaves left of
// the overflow zone.

#include <cstdint>

struct ActionRunSteps;

// The Stamper looks like an ordinary block; accent is not used.
void draw_stamper(int16_t row, int16_t col, int16_t accent);

// Runs one Stamper; returns its last key code.
int16_t run_stamper();
extern const ActionRunSteps stamper_steps;
