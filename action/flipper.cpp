// The Flipper empties blocks and fills gaps from where it hits back to
// column 1, or fills its row from the left edge when it hits nothing.
#include "action/flipper.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "platform/clock.h"
#include "platform/graphics.h"

void draw_flipper(int16_t row, int16_t col, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    fill_box(left + 4, top + 6, right - 5, top + height - 7);
    if (accent) set_colour(colour_yellow);
    // The chevrons point left in even columns and right in odd ones.
    if (col % 2 == 0) {
        polyline({{left + 7, top + 3}, {left + 1, top + height - 10}, {left + 7, top + height - 4}});
        polyline({{left + 7, top + 4}, {left + 2, top + height - 10}, {left + 7, top + height - 5}});
        polyline({{left + 7, top + 5}, {left + 3, top + height - 10}, {left + 7, top + height - 6}});
    } else {
        polyline({{right - 8, top + 3}, {right - 2, top + height - 10}, {right - 8, top + height - 4}});
        polyline({{right - 8, top + 4}, {right - 3, top + height - 10}, {right - 8, top + height - 5}});
        polyline({{right - 8, top + 5}, {right - 4, top + height - 10}, {right - 8, top + height - 6}});
    }
}

// The fill colour alternates violet, yellow, violet, ... one a cell handled.
static int16_t next_fill(int16_t& fill) {
    fill = fill == colour_violet ? colour_yellow : colour_violet;
    return fill;
}

void flip_row(int16_t row, int16_t col) {
    int16_t fill = colour_yellow;
    if (col >= 1) {
        for (int16_t c = col; c >= 1; --c) {
            next_fill(fill);
            const int16_t v = cell(row, c);
            if (v < 0) {
                delay_ms(4);  // a super block ends the walk, untouched
                break;
            }
            if (v == 0) {
                set_colour(fill);
                cell(row, c) = fill;
            } else {
                set_colour(colour_background);
                cell(row, c) = 0;
            }
            delay_ms(4);
            draw_block(row, c);
        }
    } else {
        for (int16_t c = 1; c < first_overflow_column && cell(row, c) == 0; ++c) {
            next_fill(fill);
            delay_ms(4);
            cell(row, c) = fill;
            set_colour(fill);
            draw_block(row, c);
        }
    }
    settle_columns();
}

static void flipper_impact(ActionRun& run) { flip_row(run.row, run.col); }

const ActionRunSteps flipper_steps{.impact = flipper_impact};

int16_t run_flipper() { return run_action(action_pieces[flipper_piece]); }
