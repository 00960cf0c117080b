#pragma once

#include <cstdint>

// Readies the machine for a pass of the outer loop: the graphics mode and
// the screen geometry from the adapter, the palette and background, the
// piece weights, the speaker.
void prepare_machine();

// Readies the machine for a game played outside the outer loop (a replay,
// a test, a benchmark) as at start-up, on the current host: the clock
// started, the game state, arena, current piece and random generator as
// the program starts them, the adapter set and prepare_machine; the log of
// the speaker's ports emptied.
void prepare_fresh_machine(int16_t adapter);
