/*
 * Reads the player's name for the board from the keyboard, on one row of the text screen.
 * ask_board_name runs its own key loop, blocks until Enter or Escape, and draws through write_at
 * as it goes.
 */
#include "program/board_client/name_prompt.h"

#include <cstdint>

#include "game/read_key.h"
#include "platform/console.h"
#include "platform/key_codes.h"
#include "platform/text_screen.h"
#include "program/board_client/api.h"

namespace tovlak::board_client {

namespace {
constexpr int16_t prompt_row = 23;
constexpr int16_t prompt_column = 12;
constexpr char prompt[] = "Your name on the board:";
// sizeof counts the closing zero, which makes room for a blank after the prompt: 12 + 24 puts the
// name at column 36.
constexpr int16_t name_column = prompt_column + static_cast<int16_t>(sizeof prompt);

void write_at(int16_t row, int16_t column, const char* text) {
    set_text_position(row, column);
    output_text(text);
}

void clear_row(int16_t row) {
    char blanks[80];
    for (char& c : blanks) c = ' ';
    blanks[79] = '\0';
    write_at(row, 1, blanks);
}
}  // namespace

// Keys pressed before the prompt shows are thrown away first, so they cannot end up in the name.
std::string ask_board_name() {
    while (key_waiting()) read_key();
    clear_row(prompt_row);
    write_at(prompt_row, prompt_column, prompt);
    std::string name;
    for (;;) {
        // The blank after the mark wipes the old mark after a deletion: going from two letters to
        // one, the mark moves from column 38 to 37 and the blank clears 38.
        write_at(prompt_row, static_cast<int16_t>(name_column + name.size()), "\x16 ");
        const int16_t key = read_key();
        if (key == key_enter) break;
        if (key == key_escape) {
            name.clear();
            break;
        }
        if (key == key_backspace || key == key_del) {
            if (!name.empty()) name.pop_back();
        } else if (key >= 32 && key <= 126 && name.size() < longest_board_name) {
            const char typed[2] = {static_cast<char>(key), '\0'};
            write_at(prompt_row, static_cast<int16_t>(name_column + name.size()), typed);
            name += static_cast<char>(key);
        }
    }
    // The mark goes; the name stays up until the next page.
    write_at(prompt_row, static_cast<int16_t>(name_column + name.size()), " ");
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    // A name of blanks alone has become empty here, the same as none given.
    return name;
}

}  // namespace tovlak::board_client
