/*
 * Advances one shared state, so equal seeds give equal sequences.
 */
#include "platform/random.h"

namespace {
uint32_t state = 1;
}

void seed_random(uint16_t seed) { state = seed; }

int16_t next_random() {
    state = state * 214013u + 2531011u;
    return static_cast<int16_t>((state >> 16) & 0x7FFF);
}

int16_t random_below(int16_t n) {
    int32_t r = next_random();
    // As r is at most 32767, the result stays below n: 6 * 32767 >> 15 is 5.
    return static_cast<int16_t>((static_cast<int32_t>(n) * r) >> 15);
}

uint32_t random_state() { return state; }
void set_random_state(uint32_t s) { state = s; }
