#include "screens/piece_intro.h"

#include "game/arena.h"
#include "game/constants.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screens/page_text.h"
#include "screens/status_bar.h"

namespace {

// Slides the current piece from column 34 to column 2, one step a pace tick,
// turning it where (column + 3) is a multiple of 6. Ends early on any key.
int16_t slide_piece(int16_t key) {
    while (game.piece_col > 2 && key <= 0) {
        const int16_t old_col = game.piece_col;
        --game.piece_col;
        int16_t turned = 0;
        if ((game.piece_col + 3) % 6 == 0) turned = rotate_piece(game.piece_row, old_col);
        if (!turned) erase_piece_at(game.piece_row, old_col);
        step_piece(game.piece_colour);
        if (key_waiting()) key = read_key_code();  // straight from the console
    }
    return key;
}

}  // namespace

int16_t introduce_game_pieces(int16_t key) {
    blank_text_rows(12, 9);
    write_page_text(12, 19, "Introducing the Game Pieces of TOVLAK.....");
    for (int16_t i = 0; i < piece_count; ++i) {
        game.piece_row = 9;
        game.piece_col = entry_column;
        game.next_piece = i;
        advance_piece();
        game.next_piece = i;
        show_next_piece_name();
        // The See Thru piece would be invisible: it is shown in white.
        if (game.piece_colour <= 0) game.piece_colour = colour_white;

        step_piece(game.piece_colour);
        game.level = 0;
        show_status();
        game.level = 5;   // the status bar says 0, the pace is level 5's

        key = slide_piece(key);
        if (key <= 0) key = wait_key_seconds(1);
        erase_piece();

        if (key == key_pgdn) return 0;   // PgDn in a slide skips the rest
        if (key > 0) return key;
    }
    return key;
}
