/*
 * Paints the screen between two levels block by block and holds it until a key is read. The
 * outcome of the wait stays in gave_up, which play_game asks for straight after the banner and
 * turns into Escape.
 */
#include "game/arena.h"
#include "game/game_state.h"
#include "game/play_loop.h"
#include "game/read_key.h"
#include "game/trace.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "screens/status_bar.h"

namespace {
const char* const next_level_bitmap[11] = {
    "1   1 11111 1   1 11111        ",
    "11  1 1      1 1    1          ",
    "1 1 1 111     1     1          ",
    "1  11 1      1 1    1          ",
    "1   1 11111 1   1   1          ",
    "                               ",
    "  1     11111 1   1 11111 1    ",
    "  1     1     1   1 1     1    ",
    "  1     111    1 1  111   1    ",
    "  1     1      1 1  1     1    ",
    "  11111 11111   1   11111 11111",
};

bool gave_up = false;
}  // namespace

bool level_banner_gave_up() { return gave_up; }
void forget_level_banner() { gave_up = false; }

void show_level_banner() {
    gave_up = false;
    draw_status_frame();
    show_status();

    set_colour(colour_blue);
    // Shifts the bitmap by two cells each way: entry [0][0] is drawn at (2, 2), entry [10][30] at
    // (12, 32).
    for (int16_t i = 0; i < 11; ++i)
        for (int16_t j = 0; j < 31; ++j)
            if (next_level_bitmap[i][j] == '1') draw_block(static_cast<int16_t>(i + 2), static_cast<int16_t>(j + 2));

    set_text_position(22, 28);
    output_text("Press any key to CONTINUE");

    while (key_waiting()) read_key();
    // Demo mode skips the wait, since read_key answers at once there. When the wait fails there is
    // no key to fetch, so read_key must not be called.
    if (!game.demo_mode && !wait_until_key_waiting()) {
        trace_note("replay-exhausted");
        gave_up = true;
    } else {
        read_key();
    }
    draw_status_frame();
}
