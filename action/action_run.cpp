#include "action/action_run.h"

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/pace.h"
#include "game/read_key.h"
#include "game/shell_out.h"
#include "game/trace.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/random.h"

int16_t roll_auto_slam() {
    if (game.auto_slam_previous) {
        game.auto_slam_previous = 0;
        return 0;
    }
    if (game.level <= 4) return 0;
    int16_t chance = static_cast<int16_t>(5 * game.level - 20);
    if (chance > 25) chance = 25;
    if (random_below(100) < chance) {
        game.auto_slam_previous = -1;
        return -1;
    }
    return 0;
}

void test_blocked(ActionRun& run) {
    run.up_blocked = (run.row == 1 || cell(run.row - 1, run.col) != 0) ? -1 : 0;
    run.down_blocked = (run.row >= field_rows || cell(run.row + 1, run.col) != 0) ? -1 : 0;
}

static bool standard_impact(const ActionRun& run) {
    return run.col < 1 || cell(run.row, run.col) != 0;
}

// Reads at most one key and acts on it. The key_waiting call comes first
// even in demo mode, where every tick reads a key.
static void handle_key(const ActionPieceDef& piece, ActionRun& run) {
    if (!key_waiting() && !game.demo_mode) return;
    run.key = read_key();
    switch (run.key) {
    case key_up:
        if (!run.up_blocked) --run.row;
        return;
    case key_down:
        if (!run.down_blocked) ++run.row;
        return;
    case key_left:
        run.slam = -1;
        return;
    case key_f10:
        shell_out();
        return;
    default:
        if (piece.own_key) piece.own_key(run);
        return;
    }
}

static void erase_image(const ActionPieceDef& piece, ActionRun& run) {
    set_colour(0);
    piece.draw(run.prev_row, run.prev_col, 0);
    if (piece.after_erase) piece.after_erase(run);
}

int16_t run_action(const ActionPieceDef& piece) {
    ActionRun run{};
    run.key = -1;
    run.row = static_cast<int16_t>(random_below(field_rows) + 1);
    run.col = entry_column;
    run.prev_row = run.row;
    run.prev_col = entry_column;

    set_colour(piece.entry_colour ? piece.entry_colour : piece.colour);
    piece.draw(run.row, entry_column, -1);

    run.slam = piece.rolls_auto_slam ? roll_auto_slam() : 0;
    run.done = 0;

    while (run.key != key_escape) {
        count_tick();
        run.done = run.up_blocked = run.down_blocked = 0;
        if (!run.slam) game.pace_base = elapsed_ms();
        --run.col;

        if (piece.block_test) piece.block_test(run);
        else test_blocked(run);

        handle_key(piece, run);

        if (!piece.erase_only_when_moving) erase_image(piece, run);

        bool impact = piece.is_impact ? piece.is_impact(run) : standard_impact(run);
        if (impact) {
            run.done = -1;
            piece.impact(run);
            if (piece.waits_every_tick && !run.slam) wait_pace();
        } else {
            if (piece.erase_only_when_moving) erase_image(piece, run);
            if (piece.on_move) piece.on_move(run);
            set_colour(piece.colour);
            piece.draw(run.row, run.col, -1);
            run.prev_row = run.row;
            run.prev_col = run.col;
            if (!run.slam) wait_pace();
        }
        if (run.done) break;
    }
    return run.key;
}
