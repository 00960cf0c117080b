// The Shooter pumps an ordinary block into a super block of its colour, or
// pops a super block.
#include "action/shooter.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "action/pop_block.h"
#include "game/arena.h"
#include "platform/graphics.h"

void draw_shooter(int16_t row, int16_t col, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    const int16_t m = static_cast<int16_t>(y + 1 + (h - 3) / 2);
    fill_box(l + 5, m - 1, r - 8, m + 1);
    polyline({{l + 1, m}, {r - 2, m}});
    polyline({{r - 7, m - 3}, {r - 7, m + 3}});
    polyline({{r - 2, m - 2}, {r - 2, m + 2}});
    if (!accent) return;
    set_colour(5);
    polyline({{l + 6, m}, {l + 10, m}});
}

void shoot_cell(int16_t row, int16_t col) {
    if (col < 1) return;
    const int16_t v = cell(row, col);
    if (v > 0) {
        set_colour(v);
        cell(row, col) = static_cast<int16_t>(-v);
        draw_super_block(row, col);
    } else if (v < 0) {
        flash_background(static_cast<int16_t>(-v));
        pop_block(row, col);
        cell(row, col) = 0;
        restore_background();
    }
}

static void shooter_impact(ActionRun& run) { shoot_cell(run.row, run.col); }

static const ActionPieceDef shooter_piece{
    .colour = 15,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_shooter,
    .impact = shooter_impact,
};

int16_t run_shooter() { return run_action(shooter_piece); }
