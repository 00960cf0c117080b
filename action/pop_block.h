#pragma once
// Pops the block at (row, col) with a flash and a spray of random dots.

#include <cstdint>

void pop_block(int16_t row, int16_t col);
