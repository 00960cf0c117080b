#pragma once
// The current ordinary piece: drawing, landing test and rotation.

#include <cstdint>

struct ActivePiece {
    int16_t matrix[4][4];   // -1 a block, 0 empty
    int16_t rotation_span;
};
extern ActivePiece active_piece;

void step_piece(int16_t colour);
void erase_piece();
// Erases the piece as drawn at (row, col); piece_row and piece_col keep the
// position it has moved to.
void erase_piece_at(int16_t row, int16_t col);
int16_t rotate_piece(int16_t old_row, int16_t old_col);
