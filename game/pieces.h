#pragma once
// The 24 ordinary pieces and the draw of the next one.

#include <cstdint>

struct PieceDef {
    char name[10];        // 9 characters and a zero
    const char* shape[4]; // four rows of four cells, '1' a block
    int16_t colour;
    int16_t weight;
    int16_t rotation_span;  // -1 fixed, else turns the top-left 4 - span square
};

constexpr int piece_count = 24;
extern const PieceDef piece_catalogue[piece_count];

int16_t sum_of_weights();
// The announced next piece becomes the current piece; a new one is drawn.
void advance_piece();
