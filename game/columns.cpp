#include "game/columns.h"

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "platform/graphics.h"
#include "screens/status_bar.h"

namespace {
// Points of a completed column, each times the level: the column, each
// super block in it, and a column beyond the level's quota.
constexpr int32_t points_per_column = 500;
constexpr int32_t points_per_super_block = 150;
constexpr int32_t points_per_extra_column = 1000;

// The close-up moves the columns up to this one.
constexpr int last_moving = last_completable_column + 2;

bool column_full(int c) {
    for (int r = 1; r <= field_rows; ++r)
        if (cell(r, c) == 0) return false;
    return true;
}

// Only counting, pass p of the drain below when no super block moves: each
// cell from row p down moves one row, and what its erasing and drawing
// charge is charged at once, the colour left as the last block leaves it.
// False, with nothing done, when it cannot be counted so.
bool count_pass(int16_t c, int16_t p) {
    for (int r = p; r < field_rows; ++r)
        if (cell(r, c) < 0) return false;
    if (!count_column_blocks(c, p, field_rows, 2 * (field_rows - p), static_cast<int16_t>(p + 1))) return false;
    for (int s = field_rows; s >= p + 1; --s) cell(s, c) = cell(s - 1, c);
    cell(p, c) = 0;
    set_colour(cell(p + 1, c));
    return true;
}

// Lets column c slide down and out through the bottom, pass by pass.
void drain_column(int16_t c) {
    for (int16_t p = 1; p <= field_rows; ++p) {
        if (p < field_rows && count_pass(c, p)) continue;
        for (int16_t s = field_rows; s >= p + 1; --s) {
            cell(s, c) = cell(s - 1, c);
            set_colour(colour_background);
            draw_block(static_cast<int16_t>(s - 1), c);
            draw_cell(s, c);
        }
        cell(p, c) = 0;
    }
    set_colour(colour_background);
    draw_block(field_rows, c);
}

// Moves columns c + 1 to 24 one place left; column 24 keeps its contents.
void close_up_at(int c, bool (&marked)[last_moving + 1]) {
    for (int m = c; m < last_moving; ++m) {
        for (int r = 1; r <= field_rows; ++r) cell(r, m) = cell(r, m + 1);
        marked[m] = marked[m + 1];
    }
}
}  // namespace

void settle_columns() {
    bool marked[last_moving + 1] = {};
    bool any = false;

    for (int c = 1; c <= last_completable_column; ++c) {
        if (!column_full(c)) continue;
        for (int r = 1; r <= field_rows; ++r)
            if (cell(r, c) < 0) game.score += points_per_super_block * game.level;
        marked[c] = true;
        --game.columns_to_fill;
        game.score += points_per_column * game.level;
        if (game.columns_to_fill < 0) game.score += points_per_extra_column * game.level;
        any = true;
    }

    if (any) {
        show_status();
        for (int16_t c = 1; c <= last_completable_column; ++c)
            if (marked[c]) drain_column(c);
        for (int c = 1; c <= last_completable_column; ++c)
            while (marked[c]) close_up_at(c, marked);
        redraw_arena();
    }

    for (int c = first_overflow_column; c <= last_overflow_column; ++c)
        for (int r = 1; r <= field_rows; ++r)
            if (cell(r, c) != 0) game.rest_state = rest_overflow;

    if (game.score > game.high_score) game.high_score = game.score;
    show_status();
}
