// Placeholder until the high-score table lands.
#include "screens/high_scores.h"

#include "platform/keyboard.h"
#include "screens/status_bar.h"

HighScoreTable high_scores;
void load_high_scores() {}
void save_high_scores() {}
void show_high_scores() {}
int16_t run_game_over() {
    draw_status_frame();
    show_status();
    return read_key();
}
