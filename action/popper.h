#pragma once
// The Popper deflates the first ordinary block it meets.

#include <cstdint>

// The Popper's image has no accent.
void draw_popper(int16_t row, int16_t col);

// Runs one Popper; returns its last key code.
int16_t run_popper();
