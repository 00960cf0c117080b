// The Tovlak: packs the run of blocks it meets leftwards into the nearest
// gap of its row. R calls another one while Tovlaks are in hand.
#include "action/tovlak.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/piece_keys.h"
#include "platform/graphics.h"

void draw_tovlak(int16_t row, int16_t col, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    fill_box(left + 1, top + 1, left + 7, top + height - 2);
    fill_box(left + 8, top + 6, right - 2, top + height - 7);
    if (accent) set_colour(colour_orange);
    polyline({{left + 8, top + 2}, {left + 13, top + 3}, {left + 8, top + 5}});
    polyline({{left + 8, top + height - 3}, {left + 13, top + height - 4}, {left + 8, top + height - 6}});
}

// The blocks in columns gap + 1 to col, the run the Tovlak met, move left
// one column a step until they rest against the next block left of the gap
// (or the edge); every step redraws the cells from there to col.
static void push_run(int16_t row, int16_t gap, int16_t col) {
    int16_t next_block = 0;
    for (int16_t c = static_cast<int16_t>(gap - 1); c >= 1; --c)
        if (cell(row, c) != 0) {
            next_block = c;
            break;
        }
    const int16_t gap_start = static_cast<int16_t>(next_block + 1);
    for (int16_t c = gap; c >= gap_start; --c) {
        for (int16_t j = 0; j <= col - gap; ++j) cell(row, c + j) = cell(row, c + j + 1);
        for (int16_t k = gap_start; k <= col; ++k) {
            set_colour(cell(row, k));
            draw_block(row, k);
        }
    }
}

static void tovlak_impact(ActionRun& run) {
    if (run.col < 1) return;
    for (int16_t c = run.col; c >= 1; --c) {
        const int16_t v = cell(run.row, c);
        if (v < 0) break;
        if (v == 0) {
            push_run(run.row, c, run.col);
            break;
        }
    }
    settle_columns();
}

static bool tovlak_key(ActionRun& run) { return call_tovlak(run.key); }

const ActionRunSteps tovlak_steps{
    .rolls_auto_slam = false,
    .impact = tovlak_impact,
    .own_key = tovlak_key,
};

int16_t run_tovlak() { return run_action(action_pieces[tovlak_piece]); }
