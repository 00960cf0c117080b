// The Plunger inserts a gap before each of the three cells at the end of the
// row it meets.
#include "action/plunger.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/random.h"

// Blocks never move into the overflow zone.
constexpr int16_t last_field_column = first_overflow_column - 1;

void draw_plunger(int16_t row, int16_t col, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    fill_box(l + 7, y + 8, r - 2, y + h - 9);
    if (accent) set_colour(13);
    fill_box(l + 1, y + 3, l + 3, y + h - 4);
    polyline({{l + 4, y + 5}, {l + 8, y + h - 10}, {l + 4, y + h - 6}, {l + 4, y + 6},
              {l + 7, y + h - 10}, {l + 5, y + h - 8}});
}

// Moves cells i to 17 one column right (drawn from column 18 down to i + 1)
// and empties cell i.
static void insert_gap(int16_t row, int16_t i) {
    for (int16_t c = last_field_column; c >= i; --c) {
        cell(row, c + 1) = cell(row, c);
        draw_cell(row, static_cast<int16_t>(c + 1));
    }
    cell(row, i) = 0;
    set_colour(0);
    draw_block(row, i);
    delay_ms(5);
}

void plunge_row(int16_t row, int16_t col) {
    if (col < 1) {
        const int16_t v = static_cast<int16_t>(random_below(15) + 1);
        cell(row, 1) = v;
        set_colour(v);
        draw_block(row, 1);
    } else {
        for (int16_t i = col; i >= col - 2; --i) {
            if (i < 1 || cell(row, last_field_column) != 0 || cell(row, i) < 0) break;
            insert_gap(row, i);
        }
    }
    settle_columns();
}

// In the tick that leaves column 1 the Plunger keeps its row, so its own
// cell in column 1 is empty when the random block lands there.
static void plunger_blocked(ActionRun& run) {
    test_blocked(run);
    if (run.col == 0) run.up_blocked = run.down_blocked = -1;
}

static void plunger_impact(ActionRun& run) { plunge_row(run.row, run.col); }

static const ActionPieceDef plunger_piece{
    .colour = 1,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_plunger,
    .impact = plunger_impact,
    .block_test = plunger_blocked,
};

int16_t run_plunger() { return run_action(plunger_piece); }
