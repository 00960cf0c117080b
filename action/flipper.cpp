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
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    fill_box(l + 4, y + 6, r - 5, y + h - 7);
    if (accent) set_colour(14);
    // The chevrons point left in even columns and right in odd ones.
    if (col % 2 == 0) {
        polyline({{l + 7, y + 3}, {l + 1, y + h - 10}, {l + 7, y + h - 4}});
        polyline({{l + 7, y + 4}, {l + 2, y + h - 10}, {l + 7, y + h - 5}});
        polyline({{l + 7, y + 5}, {l + 3, y + h - 10}, {l + 7, y + h - 6}});
    } else {
        polyline({{r - 8, y + 3}, {r - 2, y + h - 10}, {r - 8, y + h - 4}});
        polyline({{r - 8, y + 4}, {r - 3, y + h - 10}, {r - 8, y + h - 5}});
        polyline({{r - 8, y + 5}, {r - 4, y + h - 10}, {r - 8, y + h - 6}});
    }
}

// The fill colour alternates 3, 14, 3, ... one value per cell handled.
static int16_t next_fill(int16_t& f) {
    f = f == 3 ? 14 : 3;
    return f;
}

void flip_row(int16_t row, int16_t col) {
    int16_t f = 14;
    if (col >= 1) {
        for (int16_t c = col; c >= 1; --c) {
            next_fill(f);
            const int16_t v = cell(row, c);
            if (v < 0) {
                delay_ms(4);  // a super block ends the walk, untouched
                break;
            }
            if (v == 0) {
                set_colour(f);
                cell(row, c) = f;
            } else {
                set_colour(0);
                cell(row, c) = 0;
            }
            delay_ms(4);
            draw_block(row, c);
        }
    } else {
        for (int16_t c = 1; c < first_overflow_column && cell(row, c) == 0; ++c) {
            next_fill(f);
            delay_ms(4);
            cell(row, c) = f;
            set_colour(f);
            draw_block(row, c);
        }
    }
    settle_columns();
}

static void flipper_impact(ActionRun& run) { flip_row(run.row, run.col); }

static const ActionPieceDef flipper_piece{
    .colour = 3,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_flipper,
    .impact = flipper_impact,
};

int16_t run_flipper() { return run_action(flipper_piece); }
