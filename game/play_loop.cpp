// Placeholder until the play loop lands: shows the frame and waits for a key.
#include "game/play_loop.h"

#include "platform/keyboard.h"
#include "screens/status_bar.h"

int16_t play_game() {
    draw_status_frame();
    show_status();
    return read_key();
}
void show_level_banner() {}
