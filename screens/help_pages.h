#pragma once
// The title page's texts and the help boxes shown under the title.

#include <cstdint>

// The credits line on row 12 and the empty row 13 under it.
void write_credits_line();
// "Press any key to start TOVLAK....." on row 21.
void write_start_prompt();

enum HelpBox : int16_t {
    help_player_objectives, help_control_surfaces, help_what_scores, help_contribution,
    help_box_count
};
// Writes the box over rows 14 to 19, replacing the one shown before.
void write_help_box(int16_t box);
