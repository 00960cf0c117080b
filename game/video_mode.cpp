/*
 * Picks the graphics mode by adapter and fits the arena's measurements to it. EGA and VGA share
 * the 350-line mode; CGA gets 200 lines and so lower cells. The choice is kept for
 * game_video_mode.
 */
#include "game/video_mode.h"

#include "game/arena.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/program_exit.h"
#include "platform/video.h"

namespace {
// This value is what game_video_mode reports until select_video_mode has run.
VideoMode chosen_mode = video_mode_640x350_16_colours;
}  // namespace

void select_video_mode() {
    VideoConfig config;
    get_video_config(config);
    if (config.adapter == adapter_vga || config.adapter == adapter_ega) {
        chosen_mode = video_mode_640x350_16_colours;
        set_video_mode(chosen_mode);
        geometry.cell_height = 19;
        geometry.arena_top = 30;
    } else if (config.adapter == adapter_cga) {
        chosen_mode = video_mode_640x200_2_colours;
        set_video_mode(chosen_mode);
        geometry.cell_height = 11;
        geometry.arena_top = 16;
    } else {
        write_standard_output("Graphics capable Video Adapter required ... SORRY\n");
        exit_program(0);
    }
    // Rows count from 0 here: 25 text rows make 24 the bottom one.
    geometry.bottom_row = static_cast<int16_t>(config.text_rows - 1);
}

VideoMode game_video_mode() { return chosen_mode; }
