#pragma once
// The game-over screen: the table, and the name entry of a score that
// makes it.

#include <cstdint>

// 13 after a name was entered, otherwise the result of the 15-second wait
// (a key code, 0 for PgDn, -1 when the time ran out).
int16_t run_game_over();
