#pragma once
// The Rubber erases every ordinary block on its path until a super block or
// the left edge.

#include <cstdint>

struct ActionRunSteps;

void draw_rubber(int16_t row, int16_t col, int16_t accent);

// Runs one Rubber; returns its last key code.
int16_t run_rubber();
extern const ActionRunSteps rubber_steps;
