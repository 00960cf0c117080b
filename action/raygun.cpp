// The RayGun fires a ray along its row with Space, popping the first
// ordinary block it reaches.
#include "action/raygun.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "action/pop_block.h"
#include "game/arena.h"
#include "game/constants.h"
#include "platform/clock.h"
#include "platform/graphics.h"

void draw_raygun(int16_t row, int16_t col) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    polyline({{l + 3, y + 1}, {l + 4, y + 1}});
    polyline({{r - 4, y + 1}, {r - 2, y + 2}});
    polyline({{r - 10, y + 5}, {r - 8, y + h - 6}, {r - 5, y + h - 6}, {r - 5, y + 5}});
    fill_box(l + 2, y + 2, r - 4, y + 4);
    polyline({{l + 1, y + 2}, {l + 1, y + 3}});
}

void draw_ray(int16_t row, int16_t col) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top;
    if (r >= screen_width) return;
    polyline({{l + 1, y + 2}, {l + 10, y + 7}, {r, y + 2}, {r, y + 3}, {l + 10, y + 8}, {l + 1, y + 3}});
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

static const ActionPieceDef raygun_piece{
    .colour = 11,
    .entry_colour = 0,
    .rolls_auto_slam = false,
    .waits_every_tick = false,
    .draw = draw_raygun_image,
    .impact = raygun_impact,
    .own_key = raygun_key,
};

int16_t run_raygun() { return run_action(raygun_piece); }
