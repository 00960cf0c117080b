// The Popper deflates the first ordinary block it meets.
#include "action/popper.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "action/pop_block.h"
#include "game/arena.h"
#include "platform/graphics.h"

void draw_popper(int16_t row, int16_t col, int16_t) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    // With a height of 20 the needle lies at top + 8.
    const int16_t middle = static_cast<int16_t>(top + (height - 3) / 2);
    fill_box(right - 6, top + 1, right - 4, top + height - 4);
    polyline({{right - 4, middle - 2}, {left + 1, middle}, {right - 4, middle + 2}});
    polyline({{right - 4, middle}, {left + 1, middle}});
}

static void popper_impact(ActionRun& run) {
    // Past column 1 there is nothing to pop, and run_action has already erased the image.
    if (run.col < 1) return;
    const int16_t v = cell(run.row, run.col);
    // A negative value is a super block, which stays as it is.
    if (v <= 0) return;
    // The background flashes in the block's own colour, so v has to be read before the cell is
    // cleared.
    flash_background(v);
    pop_block(run.row, run.col);
    cell(run.row, run.col) = 0;
    restore_background();
}

const ActionRunSteps popper_steps{.impact = popper_impact};

int16_t run_popper() { return run_action(action_pieces[popper_piece]); }
