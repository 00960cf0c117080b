#pragma once
// The Stuffer crams the column it stops in; the Shooter turns the block it
// meets into a super block, or pops a super block.

#include <cstdint>

void draw_stuffer(int16_t row, int16_t col, int16_t accent);
// The jaws; with `arrow` set they carry an arrow, in colour 1 when `accent`
// is set.
void draw_stuffer_upper(int16_t row, int16_t col, int16_t arrow, int16_t accent);
void draw_stuffer_lower(int16_t row, int16_t col, int16_t arrow, int16_t accent);
void draw_shooter(int16_t row, int16_t col, int16_t accent);

// Crams column k around row r: the run of blocks above r moves up against
// the next block (or the top), the run below moves down, each jaw first
// travelling from r to the run at 60 ms a row. Only ordinary blocks move.
void cram_column(int16_t r, int16_t k);
// The Shooter's impact at (row, col); nothing when col < 1.
void shoot_cell(int16_t row, int16_t col);
