#pragma once
// The arena's named numbers, the overflow state and the key codes: the one
// header the game, the program and the tests take them from.
//
// The arena lies on its side: rows count from 1 at the top, columns from 1
// at the left edge of the screen; pieces enter right of the screen and slide
// left.

#include <cstdint>

#include "platform/key_codes.h"

constexpr int16_t field_rows = 15;                // rows 1 to 15; 0 and 16 are margins
constexpr int16_t arena_rows = field_rows + 2;
constexpr int16_t arena_columns = 39;             // 0 is a margin
constexpr int16_t first_overflow_column = 18;     // a block left in 18 to 23 ends the game
constexpr int16_t last_overflow_column = 23;
constexpr int16_t last_completable_column = 22;   // 1 to 22 complete, and are redrawn as a whole
constexpr int16_t entry_column = 34;              // a piece enters with its left cells here,
                                                  // right of the screen (34 to 38)

// The values of GameState::rest_state.
constexpr int16_t rest_moving = 0;
constexpr int16_t rest_landed = -1;
constexpr int16_t rest_overflow = -100;
