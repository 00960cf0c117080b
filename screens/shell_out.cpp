#include "screens/shell_out.h"

#include "game/arena.h"
#include "game/video_mode.h"
#include "platform/command_interpreter.h"
#include "platform/graphics.h"
#include "platform/video.h"
#include "screens/high_scores.h"
#include "screens/status_bar.h"

void shell_out() {
    set_video_mode(video_mode_at_start_up);
    // A shell that cannot start is ignored: the screen merely flashes.
    (void)run_command_interpreter();
    set_video_mode(game_video_mode());
    remap_palette(palette_table);
    // Another copy of the game may have written a better score meanwhile.
    read_first_high_score_record();
    draw_status_frame();
    show_status();
    show_next_piece_name();
    redraw_arena();
}
