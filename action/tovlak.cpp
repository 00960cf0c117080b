// The Tovlak: packs the run of blocks it meets leftwards into the nearest
// gap of its row. R calls another one while Tovlaks are in hand.
#include "action/tovlak.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "platform/graphics.h"
#include "platform/speaker.h"
#include "screens/status_bar.h"

void draw_tovlak(int16_t row, int16_t col, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    fill_box(l + 1, y + 1, l + 7, y + h - 2);
    fill_box(l + 8, y + 6, r - 2, y + h - 7);
    if (accent) set_colour(1);
    polyline({{l + 8, y + 2}, {l + 13, y + 3}, {l + 8, y + 5}});
    polyline({{l + 8, y + h - 3}, {l + 13, y + h - 4}, {l + 8, y + h - 6}});
}

// Moves the blocks in columns a + 1 to col left, one column per step, until
// they rest against the next block (or the edge) left of the gap at a.
static void push_run(int16_t row, int16_t a, int16_t col) {
    int16_t g = 0;
    for (int16_t c = static_cast<int16_t>(a - 1); c >= 1; --c)
        if (cell(row, c) != 0) {
            g = c;
            break;
        }
    const int16_t l = static_cast<int16_t>(g + 1);
    for (int16_t c = a; c >= l; --c) {
        for (int16_t j = 0; j <= col - a; ++j) cell(row, c + j) = cell(row, c + j + 1);
        for (int16_t k = l; k <= col; ++k) {
            set_colour(cell(row, k));
            draw_block(row, k);
        }
    }
}

static void tovlak_impact(ActionRun& run) {
    if (run.col < 1) return;
    for (int16_t a = run.col; a >= 1; --a) {
        const int16_t v = cell(run.row, a);
        if (v < 0) break;
        if (v == 0) {
            push_run(run.row, a, run.col);
            break;
        }
    }
    settle_columns();
}

static bool tovlak_key(ActionRun& run) {
    if (run.key != key_R && run.key != key_r) return false;
    if (!game.tovlak_called && game.tovlaks_in_hand > 0) {
        beep(1.7f);
        game.tovlak_called = -1;
        --game.tovlaks_in_hand;
        show_tovlaks();
    }
    return true;
}

static const ActionPieceDef tovlak_piece{
    .colour = 12,
    .entry_colour = 0,
    .rolls_auto_slam = false,
    .waits_every_tick = false,
    .draw = draw_tovlak,
    .impact = tovlak_impact,
    .own_key = tovlak_key,
};

int16_t run_tovlak() { return run_action(tovlak_piece); }
