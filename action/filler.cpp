// The Filler fills its whole column so that it completes at once.
#include "action/filler.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "platform/clock.h"
#include "platform/graphics.h"

constexpr int16_t filler_colour = colour_yellow;

// Filled in even columns, outlined in odd ones, so the face blinks.
void draw_filler(int16_t row, int16_t col, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    // The shape depends on the column's parity, so an image has to be erased with the column it
    // was drawn at, as run_action does with prev_col.
    const bool even = col % 2 == 0;
    draw_ellipse(even ? fill_solid : fill_border, left + 1, top + 3, right - 2, top + height - 3);
    if (accent) set_colour(even ? colour_dark_red : colour_yellow);
    polyline({{left + 5, top + height - 7}, {left + 9, top + height - 5}, {right - 9, top + height - 5},
              {right - 5, top + height - 7}});
    polyline({{left + 5, top + 6}, {left + 7, top + 8}});
    polyline({{left + 7, top + 6}, {left + 5, top + 8}});
    polyline({{right - 6, top + 6}, {right - 8, top + 8}});
    polyline({{right - 8, top + 6}, {right - 6, top + 8}});
    polyline({{left + 9, top + 8}, {left + 7, top + height - 8}, {left + 9, top + height - 8}});
}

void fill_column(int16_t col) {
    if (col < first_overflow_column) {
        // col is the occupied cell that stopped the Filler, or 0 past the left edge, so the column
        // it stood in is one to the right: a stop at col 4 fills column 5, and 0 fills column 1.
        const int16_t k = static_cast<int16_t>(col + 1);
        for (int16_t j = field_rows; j >= 1; --j) {
            set_colour(filler_colour);
            // A negative value is a super block; keeping the sign lets it stay super while it
            // takes the new colour.
            if (cell(j, k) < 0) {
                cell(j, k) = -filler_colour;
                draw_super_block(j, k);
            } else {
                cell(j, k) = filler_colour;
                draw_block(j, k);
            }
            delay_ms(4);
        }
    }
    // Runs even when the guard above skipped the fill.
    settle_columns();
}

static void filler_impact(ActionRun& run) { fill_column(run.col); }

const ActionRunSteps filler_steps{.impact = filler_impact};

int16_t run_filler() { return run_action(action_pieces[filler_piece]); }
