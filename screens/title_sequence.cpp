#include "screens/title_sequence.h"

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/play_loop.h"
#include "platform/keyboard.h"
#include "screens/action_pages.h"
#include "screens/help_pages.h"
#include "screens/high_scores.h"
#include "screens/piece_intro.h"
#include "screens/status_bar.h"
#include "screens/title_bitmap.h"

namespace {

// The title page and the three help pages under it, 10 seconds each.
int16_t show_title_and_help_pages() {
    game.tovlaks_in_hand = 0;
    game.columns_to_fill = 0;
    game.level = 0;
    game.score = 0;
    game.rest_state = rest_moving;
    draw_status_frame();
    show_status();
    draw_title_bitmap();
    write_credits_line();
    write_help_box(help_player_objectives);
    write_start_prompt();
    int16_t key = wait_key_seconds(10);
    for (int16_t box = help_control_surfaces; box < help_box_count && key <= 0; ++box) {
        write_help_box(box);
        key = wait_key_seconds(10);
    }
    return key;
}

// One pass of the cycle up to the demonstration game; a key above 0 ends it.
int16_t show_attract_pages() {
    int16_t key = show_title_and_help_pages();
    if (key > 0) return key;
    key = introduce_game_pieces(key);
    if (key > 0) return key;
    key = introduce_action_pieces();
    if (key > 0) return key;
    show_high_scores();
    write_start_prompt();
    return wait_key_seconds(5);
}

}  // namespace

int16_t run_title_sequence() {
    game.demo_mode = -1;
    game.slamming = 0;
    clear_arena();
    int16_t key = -1;
    do {
        key = show_attract_pages();
        if (key > 0) break;
        // The self-playing game starts from level 5, left by the piece pages.
        draw_status_frame();
        key = play_game();
        clear_arena();
        if (key == key_pgdn) key = 0;
    } while (key <= 0);
    draw_status_frame();
    game.demo_mode = 0;
    return key;
}
