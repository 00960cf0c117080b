#pragma once
// The Tovlak packs the run of blocks it meets leftwards into the nearest gap
// of its row. R calls another one while Tovlaks are in hand.

#include <cstdint>

struct ActionRunSteps;

void draw_tovlak(int16_t row, int16_t col, int16_t accent);

// Runs one Tovlak; returns its last key code.
int16_t run_tovlak();
extern const ActionRunSteps tovlak_steps;
