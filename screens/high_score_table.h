#pragma once
// The ten best results and the rule by which a new score enters them.

#include <cstdint>

// name: 0 to 39 characters and a zero byte; the bytes behind the zero carry
// no meaning but are kept, so a file is written back as it was read.
struct HighScoreEntry {
    char name[40];
    int32_t score;
    int16_t level;
};
// Index 0 is the best.
struct HighScoreTable {
    HighScoreEntry entries[10];
};

// Makes room for a qualifying score: the entries from its place down move
// one row, the last one drops out, and the place gets the score, the level
// and an empty name. A score equal to a stored one goes below it. Returns
// the place (0 to 9).
int16_t insert_high_score_into(HighScoreTable& table, int32_t score, int16_t level);
