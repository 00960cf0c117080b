#pragma once
// The Bomber blows up where it stops, clearing the cells around it and
// throwing new blocks about.

#include <cstdint>

struct ActionRunSteps;

void draw_bomber(int16_t row, int16_t col, int16_t accent);

// Runs one Bomber; returns its last key code.
int16_t run_bomber();
extern const ActionRunSteps bomber_steps;
