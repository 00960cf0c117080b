/*
 * Places the heap relative to game.piece_row and game.piece_col, so the caller sets those and the
 * colour before calling.
 */
#include "screens/demo_heap.h"

#include "game/arena.h"
#include "game/game_state.h"

void draw_demo_heap() {
    const int16_t r = game.piece_row, c = game.piece_col;
    draw_block(static_cast<int16_t>(r - 1), c);
    draw_block(r, c);
    draw_block(static_cast<int16_t>(r + 1), c);
    draw_block(r, static_cast<int16_t>(c + 2));
    draw_block(static_cast<int16_t>(r + 1), static_cast<int16_t>(c + 1));
}
