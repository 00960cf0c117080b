#pragma once
// The one global record of the game's state. Flags are -1 set, 0 clear.

#include <cstdint>

struct GameState {
    int16_t level = 0;               // the level played; 0 before the first
    int32_t score = 0;               // the game's score
    int32_t high_score = 0;          // the best score, shown in the status bar
    int16_t columns_to_fill = 0;     // the level's quota still to complete; below 0 after extra columns
    int16_t tovlaks_in_hand = 0;     // Tovlaks the R key may call ("Tovs:" in the status bar)
    int16_t tovlak_called = 0;       // flag: R has called a Tovlak for the next action slot
    int16_t demo_mode = 0;           // flag: the game plays itself, in the attract cycle
    int16_t slamming = 0;            // flag: the ordinary piece moves on without pace waits
    int16_t auto_slam_previous = 0;  // flag: the last piece, ordinary or action, was slammed automatically
    int16_t slam_chance = 0;         // percent chance of an automatic slam of the ordinary piece
    int16_t piece_row = 0;           // the current piece's top row (its matrix's row 0); the pages' anchor
    int16_t piece_col = 0;           // the current piece's left column (its matrix's column 0)
    int16_t rest_state = 0;          // rest_moving, rest_landed or rest_overflow (game/constants.h)
    int16_t blocked_above = 0;       // flag left by step_piece: the piece cannot move up in the next tick
    int16_t blocked_below = 0;       // flag left by step_piece: nor down
    int16_t next_piece = 0;          // catalogue index of the announced next piece
    int16_t piece_colour = 0;        // the current piece's colour, negative for a super piece
    int16_t piece_blocks = 0;        // the current piece's number of blocks
    int32_t pace_base = 0;           // elapsed_ms at the start of the current pace tick
    int16_t weight_total = 0;        // the sum of the piece catalogue's weights
};

extern GameState game;
