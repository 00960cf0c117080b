// Placeholder until the piece catalogue lands.
#include "game/pieces.h"

const PieceDef piece_catalogue[piece_count] = {};
int16_t sum_of_weights() { return 148; }
void advance_piece() {}
