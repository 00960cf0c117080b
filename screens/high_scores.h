#pragma once
// The ten best results, their file and the game-over screen.

#include <cstdint>

struct HighScoreEntry {
    char name[40];
    int32_t score;
    int16_t level;
};
struct HighScoreTable {
    HighScoreEntry entries[10];
};
extern HighScoreTable high_scores;

void load_high_scores();
void save_high_scores();
void show_high_scores();
int16_t run_game_over();
