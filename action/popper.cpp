// The Popper deflates the first ordinary block it meets.
#include "action/popper.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "action/pop_block.h"
#include "game/arena.h"
#include "platform/graphics.h"

void draw_popper(int16_t row, int16_t col) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    const int16_t m = static_cast<int16_t>(y + (h - 3) / 2);
    fill_box(r - 6, y + 1, r - 4, y + h - 4);
    polyline({{r - 4, m - 2}, {l + 1, m}, {r - 4, m + 2}});
    polyline({{r - 4, m}, {l + 1, m}});
}

static void draw_popper_image(int16_t row, int16_t col, int16_t) { draw_popper(row, col); }

static void popper_impact(ActionRun& run) {
    if (run.col < 1) return;
    const int16_t v = cell(run.row, run.col);
    if (v <= 0) return;
    flash_background(v);
    pop_block(run.row, run.col);
    cell(run.row, run.col) = 0;
    restore_background();
}

static const ActionPieceDef popper_piece{
    .colour = 9,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_popper_image,
    .impact = popper_impact,
};

int16_t run_popper() { return run_action(popper_piece); }
