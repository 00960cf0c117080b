#pragma once
// The one global record of the game's state. Flags are -1 set, 0 clear.

#include <cstdint>

struct GameState {
    int16_t level = 0;
    int32_t score = 0;
    int32_t high_score = 0;
    int16_t columns_to_fill = 0;
    int16_t tovlaks_in_hand = 0;
    int16_t tovlak_called = 0;
    int16_t demo_mode = 0;
    int16_t slamming = 0;
    int16_t auto_slam_previous = 0;
    int16_t slam_chance = 0;
    int16_t piece_row = 0;
    int16_t piece_col = 0;
    int16_t rest_state = 0;      // rest_moving, rest_landed or rest_overflow (game/constants.h)
    int16_t blocked_above = 0;
    int16_t blocked_below = 0;
    int16_t next_piece = 0;
    int16_t piece_colour = 0;
    int16_t piece_blocks = 0;
    int32_t pace_base = 0;
    int16_t weight_total = 0;
};

extern GameState game;
