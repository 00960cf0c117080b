/*
 * Sets up video, palette, piece weights and speaker; the fresh variant first resets the shared
 * game state.
 */
#include "game/prepare_machine.h"

#include "game/arena.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "game/video_mode.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/video.h"

void prepare_machine() {
    select_video_mode();
    remap_palette(palette_table);
    set_background(palette_table[0]);
    game.weight_total = sum_of_weights();
    speaker_init();
}

void prepare_fresh_machine(int16_t adapter) {
    start_clock();
    // Wipes game.weight_total as well, so prepare_machine has to run after it.
    game = GameState{};
    clear_arena();
    active_piece = ActivePiece{};
    set_random_state(1);
    // Comes before prepare_machine, which picks the graphics mode by adapter.
    set_display_adapter(adapter);
    prepare_machine();
    clear_port_writes();
}
