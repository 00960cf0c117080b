// The Rubber erases every ordinary block on its path until a super block or
// the left edge.
#include "action/rubber.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/constants.h"
#include "platform/graphics.h"

void draw_rubber(int16_t row, int16_t col, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    fill_box(left + 1, top + 3, right - 4, top + height - 8);
    if (accent) set_colour(colour_magenta);
    polyline({{right - 3, top + 4}, {right - 3, top + height - 7}, {left + 2, top + height - 7}});
    polyline({{right - 2, top + 5}, {right - 2, top + height - 6}, {left + 3, top + height - 6}});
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

const ActionRunSteps rubber_steps{
    .waits_every_tick = true,
    .impact = rubber_impact,
    .block_test = rubber_blocked,
    .is_impact = rubber_stops,
    .after_erase = rubber_after_erase,
    .on_move = rubber_enters,
};

int16_t run_rubber() { return run_action(action_pieces[rubber_piece]); }
