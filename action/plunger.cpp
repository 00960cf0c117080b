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
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    fill_box(left + 7, top + 8, right - 2, top + height - 9);
    if (accent) set_colour(colour_dark_red);
    fill_box(left + 1, top + 3, left + 3, top + height - 4);
    polyline({{left + 4, top + 5}, {left + 8, top + height - 10}, {left + 4, top + height - 6}, {left + 4, top + 6},
              {left + 7, top + height - 10}, {left + 5, top + height - 8}});
}

// Moves cells i to 17 one column right (drawn from column 18 down to i + 1)
// and empties cell i.
static void insert_gap(int16_t row, int16_t i) {
    for (int16_t c = last_field_column; c >= i; --c) {
        cell(row, c + 1) = cell(row, c);
        draw_cell(row, static_cast<int16_t>(c + 1));
    }
    cell(row, i) = 0;
    set_colour(colour_background);
    draw_block(row, i);
    delay_ms(5);
}

void plunge_row(int16_t row, int16_t col) {
    if (col < 1) {
        const int16_t colour = static_cast<int16_t>(random_below(15) + 1);
        cell(row, 1) = colour;
        set_colour(colour);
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

const ActionRunSteps plunger_steps{
    .impact = plunger_impact,
    .block_test = plunger_blocked,
};

int16_t run_plunger() { return run_action(action_pieces[plunger_piece]); }
