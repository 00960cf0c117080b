/*
 * Holds the piece catalogue and draws from it by weight. A drawn index waits in game.next_piece
 * for one call of advance_piece; the next call unpacks its shape into active_piece and draws the
 * successor. The draw relies on game.weight_total, which prepare_machine fills from
 * sum_of_weights.
 */
#include "game/pieces.h"

#include "game/falling_piece.h"
#include "game/game_state.h"
#include "platform/random.h"

// A weight counts only relative to the sum, now 148: See Thru, with weight 1, comes up once in 148
// draws on average. Entries may be reweighted freely as long as the total is taken again.
const PieceDef piece_catalogue[piece_count] = {
    {"ZZ Topper", {"  1 ", " 11 ", " 11 ", " 1  "}, 1, 6, 0},
    {"ZZ Tapper", {" 1  ", " 11 ", " 11 ", "  1 "}, 2, 6, 0},
    {"  Lefty  ", {" 11 ", " 1  ", " 1  ", " 1  "}, 3, 7, 0},
    {"Lefty Jr ", {" 11 ", " 1  ", " 1  ", "    "}, 3, 9, 1},
    {" Righty  ", {" 11 ", "  1 ", "  1 ", "  1 "}, 3, 7, 0},
    {"Righty Jr", {" 11 ", "  1 ", "  1 ", "    "}, 3, 9, 1},
    {"Big Daddy", {"1111", "1111", "1111", "1111"}, 5, 4, -1},
    {"Big Momma", {"111 ", "111 ", "111 ", "    "}, 5, 6, -1},
    {"Tiny Bix ", {"    ", " 11 ", " 11 ", "    "}, 5, 8, -1},
    {"Mini Zorb", {" 1  ", " 1  ", "    ", "    "}, 5, 8, 2},
    {"Fan Blade", {" 1  ", " 1  ", "  1 ", "  1 "}, 6, 5, 0},
    {"Fan Blade", {"  1 ", "  1 ", " 1  ", " 1  "}, 7, 5, 0},
    {" Tee-off ", {" 1  ", " 1  ", " 11 ", " 1  "}, 8, 7, 0},
    {" Tee-off ", {"  1 ", "  1 ", " 11 ", "  1 "}, 9, 7, 0},
    {"Grand Rod", {" 11 ", " 11 ", " 11 ", " 11 "}, 10, 5, 0},
    {"   Rod   ", {"  1 ", "  1 ", "  1 ", "  1 "}, 10, 10, 0},
    {" Rod Jr. ", {" 1  ", " 1  ", " 1  ", "    "}, 10, 10, 1},
    {" Bucket  ", {" 11 ", " 1  ", " 1  ", " 11 "}, 11, 5, 0},
    {" Tekcub  ", {" 1  ", " 11 ", " 11 ", " 1  "}, 11, 5, 0},
    {" Zag-Zig ", {" 11 ", "  1 ", "  1 ", "  11"}, 12, 4, 0},
    {" Zig-Zag ", {" 11 ", " 1  ", " 1  ", "11  "}, 13, 4, 0},
    {" Bender  ", {"111 ", "  1 ", "  1 ", "    "}, 14, 4, 1},
    {"Baby Bend", {"11  ", " 1  ", "    ", "    "}, 14, 6, 2},
    {"See Thru ", {" 1  ", "111 ", " 1  ", "    "}, 0, 1, -1},
};

int16_t sum_of_weights() {
    int16_t total = 0;
    for (const PieceDef& p : piece_catalogue) total = static_cast<int16_t>(total + p.weight);
    return total;
}

void advance_piece() {
    // Must be bound before the draw below overwrites game.next_piece.
    const PieceDef& current = piece_catalogue[game.next_piece];

    // r runs from 1 to the total, and the first running sum to reach it wins. With r = 13 the sums
    // go 6, 12, 19, so index 2 is chosen; r = 148 gets the last entry.
    int16_t r = static_cast<int16_t>(random_below(game.weight_total) + 1);
    int16_t sum = 0;
    for (int16_t i = 0; i < piece_count; ++i) {
        sum = static_cast<int16_t>(sum + piece_catalogue[i].weight);
        if (sum >= r) {
            game.next_piece = i;
            break;
        }
    }

    game.piece_blocks = 0;
    active_piece.rotation_span = current.rotation_span;
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            bool block = current.shape[row][k] == '1';
            active_piece.matrix[row][k] = block ? -1 : 0;
            if (block) ++game.piece_blocks;
        }
    }
    game.piece_colour = current.colour;

    if (game.level >= 5) {
        int16_t s = random_below(100);
        // From level 5, about 2 pieces in 100 get a negated colour. The number is drawn before
        // demo mode is checked, so a demo uses up the same random numbers.
        if (s < 2 && game.demo_mode == 0) game.piece_colour = static_cast<int16_t>(-game.piece_colour);
    }
}
