// Placeholder until the falling piece lands.
#include "game/falling_piece.h"

ActivePiece active_piece;
void step_piece(int16_t) {}
void erase_piece() {}
int16_t rotate_piece(int16_t, int16_t) { return 0; }
