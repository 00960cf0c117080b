/*
 * Drives an action piece across the arena, one column per turn of a single loop. run_action keeps
 * the state in a local ActionRun and hands it to the piece's hooks; a null hook selects the common
 * step or none, but impact must be set. Each turn picks the target column, tests the neighbours
 * and handles a key before it acts on an impact or moves the image.
 */
#include "action/action_run.h"

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/pace.h"
#include "game/piece_keys.h"
#include "game/trace.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/random.h"

void test_blocked(ActionRun& run) {
    // The edge test comes first so that row 0 is not read.
    run.up_blocked = (run.row == 1 || cell(run.row - 1, run.col) != 0) ? -1 : 0;
    run.down_blocked = (run.row >= field_rows || cell(run.row + 1, run.col) != 0) ? -1 : 0;
}

static bool standard_impact(const ActionRun& run) {
    return run.col < 1 || cell(run.row, run.col) != 0;
}

// Reads at most one key and acts on it.
static void handle_key(const ActionRunSteps& steps, ActionRun& run) {
    if (!read_tick_key(run.key)) return;
    if (!steer_piece(run.key, {run.row, run.up_blocked, run.down_blocked, run.slam}) && steps.own_key)
        steps.own_key(run);
}

static void erase_image(const ActionPiece& piece, ActionRun& run) {
    set_colour(colour_background);
    piece.image(run.prev_row, run.prev_col, 0);
    if (piece.steps->after_erase) piece.steps->after_erase(run);
}

int16_t run_action(const ActionPiece& piece) {
    const ActionRunSteps& steps = *piece.steps;
    ActionRun run{};
    run.key = -1;
    run.row = static_cast<int16_t>(random_below(field_rows) + 1);
    run.col = entry_column;
    run.prev_row = run.row;
    run.prev_col = entry_column;

    set_colour(steps.entry_colour ? steps.entry_colour : piece.colour);
    piece.image(run.row, entry_column, -1);

    run.slam = steps.rolls_auto_slam ? roll_auto_slam() : 0;
    run.done = 0;

    while (run.key != key_escape) {
        count_tick();
        run.done = run.up_blocked = run.down_blocked = 0;
        if (!run.slam) game.pace_base = elapsed_ms();
        // From here on col is the cell being entered, while prev_col still tells where the image
        // stands, so the tests below look ahead: with the image in column 6, the cell in column 5
        // decides.
        --run.col;

        if (steps.block_test) steps.block_test(run);
        else test_blocked(run);

        handle_key(steps, run);

        if (!steps.erase_only_when_moving) erase_image(piece, run);

        bool impact = steps.is_impact ? steps.is_impact(run) : standard_impact(run);
        if (impact) {
            // Set before the hook runs, so an impact that clears done again would keep the piece
            // going.
            run.done = -1;
            steps.impact(run);
            if (steps.waits_every_tick && !run.slam) wait_pace();
        } else {
            if (steps.erase_only_when_moving) erase_image(piece, run);
            if (steps.on_move) steps.on_move(run);
            set_colour(piece.colour);
            piece.image(run.row, run.col, -1);
            run.prev_row = run.row;
            run.prev_col = run.col;
            if (!run.slam) wait_pace();
        }
        if (run.done) break;
    }
    return run.key;
}
