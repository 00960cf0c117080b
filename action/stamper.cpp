// The Stamper stamps every cell it leaves left of the overflow zone.
#include "action/stamper.h"

#include "action/action_run.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "platform/graphics.h"

constexpr int16_t stamp_colour = colour_green;

void draw_stamper(int16_t row, int16_t col, int16_t) { draw_block(row, col); }

// Leaves a block in a cell the Stamper has just left, when the cell lies left
// of the overflow zone; sets the stamp's colour either way.
static void stamp_cell(int16_t row, int16_t col) {
    set_colour(stamp_colour);
    if (col < first_overflow_column) {
        cell(row, col) = stamp_colour;
        draw_block(row, col);
    }
}

static void stamper_after_erase(ActionRun& run) { stamp_cell(run.prev_row, run.prev_col); }
static void stamper_impact(ActionRun&) { settle_columns(); }

const ActionRunSteps stamper_steps{
    .entry_colour = colour_cyan,
    .waits_every_tick = true,
    .impact = stamper_impact,
    .after_erase = stamper_after_erase,
};

int16_t run_stamper() { return run_action(action_pieces[stamper_piece]); }
