#pragma once
// The one loop every action piece runs: enter right of the screen at a
// random row, slide left a column per pace tick under the player's steering,
// act on the arena where the next cell is taken (or after column 1), vanish.
// A piece's row of the catalogue (action/action_catalogue.h) gives its
// image and colour; its ActionRunSteps replace or extend single steps.

#include <cstdint>

#include "action/action_catalogue.h"

// State of one run; lives only while the run lasts. Flags are -1 / 0.
struct ActionRun {
    int16_t row, col;            // row 1 to 15; col is the column entered this tick
    int16_t prev_row, prev_col;  // the cell the image stands at now
    int16_t key;                 // last key read in this run, -1 before the first
    int16_t slam;                // no pace waits (the run's own, not game.slamming)
    int16_t done, up_blocked, down_blocked;
};

// Where a piece's run departs from the common one; a piece gives only what
// it changes.
struct ActionRunSteps {
    int16_t entry_colour = 0;       // colour of the image drawn at entry; 0 = the piece's colour
    bool rolls_auto_slam = true;    // take roll_auto_slam at entry
    bool waits_every_tick = false;  // pace wait also in the impact tick
    // What the piece does where it stops (col < 1 when it crossed the row).
    void (*impact)(ActionRun&) = nullptr;
    // The piece's own keys; true if the key was one of them.
    bool (*own_key)(ActionRun&) = nullptr;
    // Replaces the blocked-up/down test (default: test_blocked).
    void (*block_test)(ActionRun&) = nullptr;
    // Replaces the impact test (default: an occupied cell ahead or col < 1).
    bool (*is_impact)(const ActionRun&) = nullptr;
    // Runs right after the image at (prev_row, prev_col) was erased, colour 0.
    void (*after_erase)(ActionRun&) = nullptr;
    // Runs when the piece moves, before its image is drawn at (row, col).
    void (*on_move)(ActionRun&) = nullptr;
    // Erase the old image only when the piece moves, just before drawing it
    // anew; at the impact the image is left for the impact action to erase.
    bool erase_only_when_moving = false;
};

// Runs one action piece; returns the last key read (-1 if none).
int16_t run_action(const ActionPiece& piece);

// The usual blocked test: edge rows first, then the cells above and below
// the target column.
void test_blocked(ActionRun& run);
