#pragma once
// The Popper deflates the first ordinary block it meets.

#include <cstdint>

struct ActionRunSteps;

// The Popper's image has no accent: it is drawn in the current colour.
void draw_popper(int16_t row, int16_t col, int16_t accent);

// Runs one Popper; returns its last key code.
int16_t run_popper();
extern const ActionRunSteps popper_steps;
