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

void draw_raygun(int16_t row, int16_t col, int16_t) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    polyline({{left + 3, top + 1}, {left + 4, top + 1}});
    polyline({{right - 4, top + 1}, {right - 2, top + 2}});
    polyline({{right - 10, top + 5}, {right - 8, top + height - 6}, {right - 5, top + height - 6}, {right - 5, top + 5}});
    fill_box(left + 2, top + 2, right - 4, top + 4);
    polyline({{left + 1, top + 2}, {left + 1, top + 3}});
}

void draw_ray(int16_t row, int16_t col) {
    const auto [left, right, top, height] = image_box(row, col);
    // Unlike the images, the ray reaches the next cell's first pixel column.
    if (right >= screen_width) return;
    polyline({{left + 1, top + 2}, {left + 10, top + 7}, {right, top + 2}, {right, top + 3}, {left + 10, top + 8},
              {left + 1, top + 3}});
}

static void erase_ray(int16_t row, int16_t from, int16_t to) {
    for (int16_t k = from; k >= to; --k) draw_ray(row, k);
}

// Space: a ray leftwards from the cell ahead to the first block, which is
// popped unless it is a super block.
static bool raygun_key(ActionRun& run) {
    if (run.key != key_space) return false;
    set_colour(colour_red);
    for (int16_t c = run.col; c >= 1; --c) {
        if (cell(run.row, c) == 0) {
            draw_ray(run.row, c);
            continue;
        }
        set_colour(colour_background);
        delay_ms(10);
        if (cell(run.row, c) > 0) {
            cell(run.row, c) = 0;
            pop_block(run.row, c);
        }
        erase_ray(run.row, run.col, static_cast<int16_t>(c + 1));
        run.key = -1;
        return true;
    }
    set_colour(colour_background);
    delay_ms(10);
    erase_ray(run.row, run.col, 1);
    return true;
}

static void raygun_impact(ActionRun&) {}

const ActionRunSteps raygun_steps{
    .rolls_auto_slam = false,
    .impact = raygun_impact,
    .own_key = raygun_key,
};

int16_t run_raygun() { return run_action(action_pieces[raygun_piece]); }
