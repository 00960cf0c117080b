#pragma once
// The introduction of the 24 game pieces: each slides across the arena,
// turning at columns 33, 27, 21, 15, 9 and 3, named on the bottom line.

#include <cstdint>

// Takes the key result so far (0 or below); returns the new one: a key code
// above 0 (not PgDn) when a key ends the attract cycle, else 0 or -1.
int16_t introduce_game_pieces(int16_t key);
