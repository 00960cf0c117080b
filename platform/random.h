#pragma once
// The game's one random generator (a 32-bit linear congruential generator).

#include <cstdint>

void seed_random(uint16_t seed);
int16_t next_random();
// 0 to n - 1; n > 0.
int16_t random_below(int16_t n);

// The generator's state, for tests and replays.
uint32_t random_state();
void set_random_state(uint32_t state);
