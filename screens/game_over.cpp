#include "screens/game_over.h"

#include <cstring>
#include <string>

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/read_key.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "screens/status_bar.h"

namespace {

constexpr int16_t longest_name = 39;

void write_at(int16_t row, int16_t column, const char* text) {
    set_text_position(row, column);
    output_text(text);
}

// Types the name into entry `place`, echoing it on row place + 8 from
// column 20, until Enter.
void enter_name(int16_t place) {
    char* name = high_scores.entries[place].name;
    const int16_t row = static_cast<int16_t>(place + 8);
    int16_t length = 0;
    for (;;) {
        // The mark and a blank that wipes a mark left one column further
        // right, written as one line of output.
        write_at(row, static_cast<int16_t>(20 + length), "\x16 \n");
        int16_t key = read_key();
        if (key == key_enter) break;
        if (key == key_backspace || key == key_del) {
            if (length > 0) --length;
        } else if (key >= 32 && key <= 126 && length < longest_name) {
            name[length] = static_cast<char>(key);
            const char typed[2] = {static_cast<char>(key), '\0'};
            write_at(row, static_cast<int16_t>(20 + length), typed);
            ++length;
        }
    }
    name[length] = '\0';
}

}  // namespace

int16_t run_game_over() {
    draw_status_frame();
    show_status();
    write_at(geometry.bottom_row, 63, "GAME Over");
    std::string why;
    if (score_file_used()) {
        const FileRead read = read_high_score_file(score_path, high_scores, 10, &why);
        if (read == FileRead::failed) report_score_file_problem(score_path, why);
        if (read == FileRead::read) merge_unsaved_entries(high_scores);
    }

    if (game.score <= high_scores.entries[9].score) {
        show_high_scores();
        // The game's own words, capital L and five dots (QUIRKS.md).
        write_at(21, 28, "Better Luck next time.....");
        return wait_key_seconds(15);
    }

    // The table as read; another copy may save into the file while this
    // one waits for the name, so the new entry goes into the file as it is
    // then.
    const HighScoreTable as_read = high_scores;
    int16_t place = insert_high_score(game.score, game.level);
    show_high_scores();
    write_at(21, 19, "Enter Name and Press Enter to CONTINUE.....");
    while (key_waiting()) read_key();
    enter_name(place);
    const HighScoreEntry typed = high_scores.entries[place];
    if (score_file_used()) {
        if (!save_high_score_entry(score_path, as_read, typed, high_scores, &why)) {
            report_score_file_problem(score_path, why);
            keep_unsaved_entry(typed);
        } else if (!save_unsaved_entries(&why)) {
            report_score_file_problem(score_path, why);
        }
    }
    game.high_score = high_scores.entries[0].score;
    return key_enter;
}
