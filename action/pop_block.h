#pragma once
// A block deflating: dots of the background at random places of its cell,
// then the whole block erased; nothing right of the screen. The cell's value
// is the caller's to clear, and so is any flash around it. Leaves colour 0.

#include <cstdint>

void pop_block(int16_t row, int16_t col);
