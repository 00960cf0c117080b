#pragma once
// The Shooter pumps the ordinary block it meets into a super block of its
// colour, or pops a super block.

#include <cstdint>

struct ActionRunSteps;

void draw_shooter(int16_t row, int16_t col, int16_t accent);

// The Shooter's impact at (row, col); nothing when col < 1.
void shoot_cell(int16_t row, int16_t col);

// Runs one Shooter; returns its last key code.
int16_t run_shooter();
extern const ActionRunSteps shooter_steps;
