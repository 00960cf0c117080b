#pragma once
// The pace tick: how long a tick of the current level lasts, and the wait
// that ends it.

#include <cstdint>

// Waits until a reading is greater than pace_base + the level's pace.
void wait_pace();
int32_t pace_for_level(int16_t level);
