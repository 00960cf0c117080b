#include "game/prepare_machine.h"

#include "game/arena.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "game/video_mode.h"
#include "platform/graphics.h"
#include "platform/speaker.h"

void prepare_machine() {
    select_video_mode();
    remap_palette(palette_table);
    set_background(palette_table[0]);
    game.weight_total = sum_of_weights();
    speaker_init();
}
