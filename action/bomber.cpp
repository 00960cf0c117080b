// The Bomber blows up where it stops, clearing the cells around it and
// throwing new blocks about.
#include "action/bomber.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/columns.h"
#include "platform/graphics.h"
#include "platform/random.h"

void draw_bomber(int16_t row, int16_t col, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    draw_ellipse(fill_solid, left + 1, top + 6, right - 3, top + height - 9);
    if (accent) set_colour(colour_white);
    fill_box(right - 9, top + 4, right - 2, top + 6);
    fill_box(right - 9, top + height - 9, right - 2, top + height - 7);
    set_pixel(left + 1, top + 8);
}

// The background in a random colour of 1 to 15.
static void flash() { flash_background(static_cast<int16_t>(random_below(15) + 1)); }

// Empties a cell and erases its block; the current colour is 0 here.
static void clear_cell(int16_t row, int16_t col) {
    cell(row, col) = 0;
    draw_block(row, col);
}

// A block of a random colour of 1 to 15.
static void throw_block(int16_t row, int16_t col) {
    const int16_t colour = static_cast<int16_t>(random_below(15) + 1);
    cell(row, col) = colour;
    set_colour(colour);
    draw_block(row, col);
}

// Blocks in `row` at columns col and col + 1, each with chance 40 in 100;
// column 0 draws its chance but never takes a block.
static void throw_two_rows_away(int16_t row, int16_t col) {
    for (int16_t k = col; k <= col + 1; ++k)
        if (random_below(100) < 40 && k > 0) throw_block(row, k);
}

static void bomber_impact(ActionRun& run) {
    const int16_t row = run.row, col = run.col;
    if (random_below(100) <= 10) return;  // a dud
    flash();
    if (col > 1) {
        clear_cell(row - 1, col - 1);
        clear_cell(row, col - 1);
        clear_cell(row + 1, col - 1);
        flash();
    }
    clear_cell(row, col);
    clear_cell(row - 1, col);
    clear_cell(row + 1, col);
    clear_cell(row - 1, col + 1);
    clear_cell(row + 1, col + 1);
    flash();
    if (row > 3) throw_two_rows_away(row - 2, col);
    flash();
    if (row < 12) throw_two_rows_away(row + 2, col);
    flash();
    for (int16_t k = row - 1; k <= row + 1; ++k)
        if (random_below(100) < 40) throw_block(k, col + 2);
    restore_background();
    settle_columns();
}

const ActionRunSteps bomber_steps{.impact = bomber_impact};

int16_t run_bomber() { return run_action(action_pieces[bomber_piece]); }
