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
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    draw_ellipse(fill_solid, l + 1, y + 6, r - 3, y + h - 9);
    if (accent) set_colour(15);
    fill_box(r - 9, y + 4, r - 2, y + 6);
    fill_box(r - 9, y + h - 9, r - 2, y + h - 7);
    set_pixel(l + 1, y + 8);
}

static void flash() { flash_background(static_cast<int16_t>(random_below(15) + 1)); }

// Empties a cell and erases its block; the current colour is 0 here.
static void clear_cell(int16_t r, int16_t c) {
    cell(r, c) = 0;
    draw_block(r, c);
}

static void throw_block(int16_t r, int16_t c) {
    const int16_t v = static_cast<int16_t>(random_below(15) + 1);
    cell(r, c) = v;
    set_colour(v);
    draw_block(r, c);
}

// Blocks two rows away at columns c and c + 1, each with chance 40 in 100;
// column 0 draws its chance but never takes a block.
static void throw_two_rows_away(int16_t r, int16_t c) {
    for (int16_t k = c; k <= c + 1; ++k)
        if (random_below(100) < 40 && k > 0) throw_block(r, k);
}

static void bomber_impact(ActionRun& run) {
    const int16_t r = run.row, c = run.col;
    if (random_below(100) <= 10) return;  // a dud
    flash();
    if (c > 1) {
        clear_cell(r - 1, c - 1);
        clear_cell(r, c - 1);
        clear_cell(r + 1, c - 1);
        flash();
    }
    clear_cell(r, c);
    clear_cell(r - 1, c);
    clear_cell(r + 1, c);
    clear_cell(r - 1, c + 1);
    clear_cell(r + 1, c + 1);
    flash();
    if (r > 3) throw_two_rows_away(r - 2, c);
    flash();
    if (r < 12) throw_two_rows_away(r + 2, c);
    flash();
    for (int16_t k = r - 1; k <= r + 1; ++k)
        if (random_below(100) < 40) throw_block(k, c + 2);
    restore_background();
    settle_columns();
}

static const ActionPieceDef bomber_piece{
    .colour = 2,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_bomber,
    .impact = bomber_impact,
};

int16_t run_bomber() { return run_action(bomber_piece); }
