// The Rubber erases every ordinary block on its path until a super block or
// the left edge.
#include "action/rubber.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/constants.h"
#include "platform/graphics.h"

void draw_rubber(int16_t row, int16_t col, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    fill_box(l + 1, y + 3, r - 4, y + h - 8);
    if (accent) set_colour(7);
    polyline({{r - 3, y + 4}, {r - 3, y + h - 7}, {l + 2, y + h - 7}});
    polyline({{r - 2, y + 5}, {r - 2, y + h - 6}, {l + 3, y + h - 6}});
}

// The Rubber may steer into occupied cells: only the edge rows block it.
static void rubber_blocked(ActionRun& run) {
    run.up_blocked = run.row == 1 ? -1 : 0;
    run.down_blocked = run.row >= field_rows ? -1 : 0;
}

static bool rubber_stops(const ActionRun& run) {
    return run.col < 1 || cell(run.row, run.col) < 0;
}

// Erases what is left of the block the Rubber stood on.
static void rubber_after_erase(ActionRun& run) { draw_block(run.prev_row, run.prev_col); }

static void rubber_enters(ActionRun& run) { cell(run.row, run.col) = 0; }

static void rubber_impact(ActionRun&) {}

static const ActionPieceDef rubber_piece{
    .colour = 6,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = true,
    .draw = draw_rubber,
    .impact = rubber_impact,
    .block_test = rubber_blocked,
    .is_impact = rubber_stops,
    .after_erase = rubber_after_erase,
    .on_move = rubber_enters,
};

int16_t run_rubber() { return run_action(rubber_piece); }
