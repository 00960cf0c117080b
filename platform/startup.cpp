/*
 * Prepares the machine, then alternates title, game and game-over screens until one of them
 * returns Escape (27). Each pass runs prepare_pass again, so mode, palette, speaker and score
 * table are set afresh before the title. The ways out end in a thrown ProgramExit, so nothing
 * after such a call runs.
 */
#include "platform/startup.h"

#include <cstring>
#include <string>

#include "game/arena.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "game/play_loop.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/host/host.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"
#include "platform/video.h"
#include "screens/high_scores.h"
#include "screens/title_sequence.h"

char score_path[256];

namespace {
std::string score_directory;
std::string score_override;
bool quitting = false;
}  // namespace

void set_score_directory(const char* directory) { score_directory = directory ? directory : ""; }
void set_score_file_override(const char* path) { score_override = path ? path : ""; }

void build_score_path() {
    std::string path = score_override.empty() ? score_directory + "TOVLAK.SCR" : score_override;
    std::strncpy(score_path, path.c_str(), sizeof score_path - 1);
    // strncpy adds no terminator when the path fills the buffer, so a longer path is cut at 255
    // bytes and closed here.
    score_path[sizeof score_path - 1] = '\0';
}

void exit_program(int status) { throw tovlak::ProgramExit{status}; }

void quit_program() {
    // A second break during the shutdown does nothing.
    if (quitting) exit_program(0);
    // Set before the shutdown steps, so that a break arriving during them finds it.
    quitting = true;
    set_video_mode(-1);
    clear_screen(0);
    show_cursor(1);
    speaker_off();
    exit_program(0);
}

void prepare_pass() {
    select_video_mode();
    remap_palette(palette_table);
    set_background(palette_table[0]);
    game.weight_total = sum_of_weights();
    speaker_init();
    build_score_path();
    load_high_scores();
}

void run_program() {
    quitting = false;
    while (key_waiting()) read_console_char();
    for (;;) {
        prepare_pass();
        int16_t key = run_title_sequence();
        if (key != 27) {
            game.level = 0;
            game.score = 0;
            // Comes from the table prepare_pass loaded earlier in this pass.
            game.high_score = high_scores.entries[0].score;
            key = play_game();
        }
        // Escape from the title or the game skips the game-over screen.
        if (key != 27) key = run_game_over();
        if (key == 27) break;
    }
    set_video_mode(-1);
    speaker_off();
    exit_program(0);
}
