// The Filler fills its whole column so that it completes at once.
#include "action/filler.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "platform/clock.h"
#include "platform/graphics.h"

constexpr int16_t filler_colour = 14;

// Filled in even columns, outlined in odd ones, so the face blinks.
void draw_filler(int16_t row, int16_t col, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    const bool even = col % 2 == 0;
    draw_ellipse(even ? fill_solid : fill_border, l + 1, y + 3, r - 2, y + h - 3);
    if (accent) set_colour(even ? 13 : 14);
    polyline({{l + 5, y + h - 7}, {l + 9, y + h - 5}, {r - 9, y + h - 5}, {r - 5, y + h - 7}});
    polyline({{l + 5, y + 6}, {l + 7, y + 8}});
    polyline({{l + 7, y + 6}, {l + 5, y + 8}});
    polyline({{r - 6, y + 6}, {r - 8, y + 8}});
    polyline({{r - 8, y + 6}, {r - 6, y + 8}});
    polyline({{l + 9, y + 8}, {l + 7, y + h - 8}, {l + 9, y + h - 8}});
}

void fill_column(int16_t col) {
    if (col < first_overflow_column) {
        const int16_t k = static_cast<int16_t>(col + 1);
        for (int16_t j = field_rows; j >= 1; --j) {
            set_colour(filler_colour);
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
    settle_columns();
}

static void filler_impact(ActionRun& run) { fill_column(run.col); }

static const ActionPieceDef filler_piece{
    .colour = filler_colour,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_filler,
    .impact = filler_impact,
};

int16_t run_filler() { return run_action(filler_piece); }
