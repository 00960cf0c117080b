#pragma once
// The Stuffer stops in front of an obstacle and crams the column it stands
// in, so that the column's gaps gather around its row.

#include <cstdint>

struct ActionRunSteps;

void draw_stuffer(int16_t row, int16_t col, int16_t accent);
// The jaws; with `arrow` set they carry an arrow, in colour 1 when `accent`
// is set.
void draw_stuffer_upper(int16_t row, int16_t col, int16_t arrow, int16_t accent);
void draw_stuffer_lower(int16_t row, int16_t col, int16_t arrow, int16_t accent);

// Crams column col around row: the run of blocks above the row moves up
// against the next block (or the top), the run below moves down, each jaw
// first travelling from the row to the run at 60 ms a row. Only ordinary
// blocks move.
void cram_column(int16_t row, int16_t col);

// Runs one Stuffer; returns its last key code.
int16_t run_stuffer();
extern const ActionRunSteps stuffer_steps;
