/*
 * Runs passes of title, game and game-over screen until one ends with Escape, then restores the
 * video mode, silences the speaker and exits. In run_program, key carries each stage's result to
 * the next, so an Escape from the title or the game skips what follows it.
 */
#include "program/startup.h"

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "game/play_loop.h"
#include "game/prepare_machine.h"
#include "game/video_mode.h"
#include "host/host.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"
#include "platform/video.h"
#include "program/score_location.h"
#include "screens/game_over.h"
#include "screens/high_scores.h"
#include "screens/title_sequence.h"

GameHooks game_hooks;
bool escape_ended_save_wait = false;

void prepare_pass() {
    prepare_machine();
    build_score_path();
    load_high_scores();
}

void run_program() {
    arm_quit_program();
    // run_program may be called again in one process, and a flag left set would end the new run
    // after its first pass.
    escape_ended_save_wait = false;
    while (key_waiting()) read_console_char();
    for (;;) {
        prepare_pass();
        int16_t key = run_title_sequence();
        if (key != key_escape) {
            game.level = 0;
            game.score = 0;
            game.high_score = high_scores.entries[0].score;
            if (game_hooks.started) game_hooks.started();
            key = play_game();
            if (game_hooks.ended) game_hooks.ended(key);
        }
        if (key != key_escape) {
            key = run_game_over();
            if (game_hooks.over) game_hooks.over(key);
        }
        // Escape ended the wait of the name's save: it ends the program.
        if (escape_ended_save_wait) key = key_escape;
        if (key == key_escape) break;
    }
    set_video_mode(video_mode_at_start_up);
    speaker_off();
    // Comes last because it leaves by throwing ProgramExit.
    exit_program(0);
}
