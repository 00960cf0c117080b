#pragma once
// The Stuffer stops in front of an obstacle and crams the column it stands
// in, so that the column's gaps gather around its row.

#include <cstdint>

void draw_stuffer(int16_t row, int16_t col, int16_t accent);
// The jaws; with `arrow` set they carry an arrow, in colour 1 when `accent`
// is set.
void draw_stuffer_upper(int16_t row, int16_t col, int16_t arrow, int16_t accent);
void draw_stuffer_lower(int16_t row, int16_t col, int16_t arrow, int16_t accent);

// Crams column k around row r: the run of blocks above r moves up against
// the next block (or the top), the run below moves down, each jaw first
// travelling from r to the run at 60 ms a row. Only ordinary blocks move.
void cram_column(int16_t r, int16_t k);

// Runs one Stuffer; returns its last key code.
int16_t run_stuffer();
