// The RayGun fires a ray along its row with Space, popping the first
// ordinary block it reaches; the Bomber blows up where it stops, clearing the
// cells around it and throwing new blocks about.
#include "action/image_drawing.h"
#include "action/action_pieces.h"
#include "action/action_run.h"
#include "action/pop_block.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/random.h"

void draw_raygun(int16_t row, int16_t col) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (r - 2 >= 640) return;
    polyline({{l + 3, y + 1}, {l + 4, y + 1}});
    polyline({{r - 4, y + 1}, {r - 2, y + 2}});
    polyline({{r - 10, y + 5}, {r - 8, y + h - 6}, {r - 5, y + h - 6}, {r - 5, y + 5}});
    fill_box(l + 2, y + 2, r - 4, y + 4);
    polyline({{l + 1, y + 2}, {l + 1, y + 3}});
}

void draw_ray(int16_t row, int16_t col) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top;
    if (r >= 640) return;
    polyline({{l + 1, y + 2}, {l + 10, y + 7}, {r, y + 2}, {r, y + 3}, {l + 10, y + 8}, {l + 1, y + 3}});
}

void draw_bomber(int16_t row, int16_t col, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (r - 2 >= 640) return;
    draw_ellipse(fill_solid, l + 1, y + 6, r - 3, y + h - 9);
    if (accent) set_colour(15);
    fill_box(r - 9, y + 4, r - 2, y + 6);
    fill_box(r - 9, y + h - 9, r - 2, y + h - 7);
    set_pixel(l + 1, y + 8);
}

static void draw_raygun_image(int16_t row, int16_t col, int16_t) { draw_raygun(row, col); }

static void erase_ray(int16_t row, int16_t from, int16_t to) {
    for (int16_t k = from; k >= to; --k) draw_ray(row, k);
}

// Space: a ray leftwards from the cell ahead to the first block, which is
// popped unless it is a super block.
static bool raygun_key(ActionRun& run) {
    if (run.key != key_space) return false;
    set_colour(10);
    for (int16_t c = run.col; c >= 1; --c) {
        if (cell(run.row, c) == 0) {
            draw_ray(run.row, c);
            continue;
        }
        set_colour(0);
        delay_ms(10);
        if (cell(run.row, c) > 0) {
            cell(run.row, c) = 0;
            pop_block(run.row, c);
        }
        erase_ray(run.row, run.col, static_cast<int16_t>(c + 1));
        run.key = -1;
        return true;
    }
    set_colour(0);
    delay_ms(10);
    erase_ray(run.row, run.col, 1);
    return true;
}

static void raygun_impact(ActionRun&) {}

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

static const ActionPieceDef raygun_piece{
    .colour = 11,
    .entry_colour = 0,
    .rolls_auto_slam = false,
    .waits_every_tick = false,
    .draw = draw_raygun_image,
    .impact = raygun_impact,
    .own_key = raygun_key,
};

static const ActionPieceDef bomber_piece{
    .colour = 2,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_bomber,
    .impact = bomber_impact,
};

int16_t run_raygun() { return run_action(raygun_piece); }
int16_t run_bomber() { return run_action(bomber_piece); }
