#include "game/falling_piece.h"

#include <cstring>

#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/pace.h"
#include "platform/clock.h"
#include "platform/graphics.h"

ActivePiece active_piece;

namespace {
// Each block of a piece that lands scores the level plus 10.
int32_t points_per_landed_block() { return game.level + 10; }

// Draws one block of the moving piece: positive colours plainly, negative
// ones with the super mark, and the See Thru piece (0) only as a white
// flash while it passes column 19.
void draw_moving_block(int16_t colour, int16_t i, int16_t j) {
    if (colour > 0) {
        set_colour(colour);
        draw_block(i, j);
    } else if (colour < 0) {
        set_colour(static_cast<int16_t>(-colour));
        draw_super_block(i, j);
    } else if (j == 19) {
        set_colour(colour_white);
        draw_block(i, j);
    }
}

// The blocks of a matrix in the order the loops over it meet them, worked
// out again only when the matrix changes (the piece turns, or another one
// comes): every step of a piece visits them.
struct MatrixBlocks {
    int16_t matrix[4][4];
    int16_t count;
    int16_t r[16], k[16];
};

const MatrixBlocks& blocks_of(const int16_t (&matrix)[4][4]) {
    static MatrixBlocks b{};
    if (std::memcmp(b.matrix, matrix, sizeof b.matrix) != 0) {
        std::memcpy(b.matrix, matrix, sizeof b.matrix);
        b.count = 0;
        for (int16_t r = 0; r < 4; ++r)
            for (int16_t k = 0; k < 4; ++k)
                if (matrix[r][k] != 0) {
                    b.r[b.count] = r;
                    b.k[b.count] = k;
                    ++b.count;
                }
    }
    return b;
}

void land_piece() {
    for (int16_t r = 0; r < 4; ++r) {
        for (int16_t k = 0; k < 4; ++k) {
            if (active_piece.matrix[r][k] == 0) continue;
            int16_t i = static_cast<int16_t>(game.piece_row + r);
            int16_t j = static_cast<int16_t>(game.piece_col + k);
            // Colour 0 would read as an empty cell, so such a piece is stored as white, and drawn
            // here because step_piece showed it at column 19 alone.
            if (game.piece_colour != 0) {
                cell(i, j) = game.piece_colour;
            } else {
                cell(i, j) = colour_white;
                set_colour(colour_white);
                draw_block(i, j);
            }
        }
    }
    // At level 3 a piece of four blocks scores 13 * 4 = 52. This comes before settle_columns,
    // which compares the score with the high score.
    game.score += points_per_landed_block() * game.piece_blocks;
    settle_columns();
}
}  // namespace

void step_piece(int16_t colour) {
    game.rest_state = rest_moving;
    game.blocked_below = 0;
    game.blocked_above = 0;
    if (!game.slamming) game.pace_base = elapsed_ms();

    // Only counting, a plain piece's blocks are charged at once.
    bool counted = false;
    if (block_counting_shortcuts && colour > 0 && counting_only()) {
        set_colour(colour);
        counted = count_matrix_blocks(game.piece_row, game.piece_col, active_piece.matrix);
    }
    // The flags gathered apart from the game's state, which the arena's
    // cells could otherwise alias, and kept there once all blocks are seen.
    // Within the field a block's neighbours are cells of the arena or of
    // its margins, so they are read without a branch on what came before.
    bool landed = false, above = false, below = false;
    const int16_t row = game.piece_row, col = game.piece_col;
    const MatrixBlocks& blocks = blocks_of(active_piece.matrix);
    for (int16_t b = 0; b < blocks.count; ++b) {
        const int16_t i = static_cast<int16_t>(row + blocks.r[b]);
        const int16_t j = static_cast<int16_t>(col + blocks.k[b]);
        if (!counted) draw_moving_block(colour, i, j);
        if (i >= 1 && i <= field_rows && j >= 1 && j <= arena_columns) [[likely]] {
            landed |= (j == 1) | (cell(i, j - 1) != 0);
            above |= (i == 1) | (cell(i - 1, j - 1) != 0);
            below |= (i == field_rows) | (cell(i + 1, j - 1) != 0);
        } else {
            landed = landed || j == 1 || cell(i, j - 1) != 0;
            above = above || i == 1 || cell(i - 1, j - 1) != 0;
            below = below || i >= field_rows || cell(i + 1, j - 1) != 0;
        }
    }
    game.rest_state = landed ? rest_landed : rest_moving;
    game.blocked_above = above ? -1 : 0;
    game.blocked_below = below ? -1 : 0;

    if (!game.slamming) wait_pace();
    if (game.rest_state != rest_moving) land_piece();
}

void erase_piece() {
    set_colour(colour_background);
    if (count_matrix_blocks(game.piece_row, game.piece_col, active_piece.matrix)) return;
    for (int16_t r = 0; r < 4; ++r)
        for (int16_t k = 0; k < 4; ++k)
            if (active_piece.matrix[r][k] != 0)
                draw_block(static_cast<int16_t>(game.piece_row + r), static_cast<int16_t>(game.piece_col + k));
}

// erase_piece reads the position from the game record, so the old one is put there for the call
// and the new one restored after it.
void erase_piece_at(int16_t row, int16_t col) {
    int16_t new_row = game.piece_row;
    int16_t new_col = game.piece_col;
    game.piece_row = row;
    game.piece_col = col;
    erase_piece();
    game.piece_row = new_row;
    game.piece_col = new_col;
}

int16_t rotate_piece(int16_t old_row, int16_t old_col) {
    if (active_piece.rotation_span < 0) return 0;
    // The turn covers the top left n by n corner of the matrix: a span of 1 turns a 3 by 3 square.
    const int n = 4 - active_piece.rotation_span;

    int16_t turned[4][4] = {};
    // A clockwise quarter turn: with n = 3, the block at (0, 0) goes to (0, 2).
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) turned[k][n - 1 - r] = active_piece.matrix[r][k];

    for (int r = 0; r < n; ++r) {
        for (int k = 0; k < n; ++k) {
            int i = game.piece_row + r;
            int j = game.piece_col + k;
            // The whole square must fit, empty cells included, so a piece at the edge may be
            // refused a turn its blocks had room for. It also keeps the cell lookup below within
            // the rows.
            if (j < 1 || i > field_rows || i < 1) return 0;
            if (turned[r][k] != 0 && cell(i, j) != 0) return 0;
        }
    }

    // Erasing needs the old shape, so it comes before the copy, and after the tests so that a
    // refused turn leaves the screen alone.
    erase_piece_at(old_row, old_col);
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) active_piece.matrix[r][k] = turned[r][k];
    return -1;
}
