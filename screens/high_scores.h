#pragma once
// The ten best results, their file and the game-over screen.

#include <cstdint>
#include <string>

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
extern HighScoreTable high_scores;

// The table at program start: scores 100000 down to 10000, levels 0, the
// credit lines in entries 0, 1 and 9 and blank names between, each name 39
// characters padded with spaces.
extern const HighScoreTable default_high_scores;

// Reads the score file into the table, or, when there is no file, resets
// scores and levels to the defaults (names kept) and writes a new file. Any
// other failure (a FIFO, a folder, no permission, ...) leaves the file
// untouched and the table as it is in memory. Sets high_score to the best
// score.
void load_high_scores();
// Rewrites the score file from the table; does nothing when the file cannot
// be written.
void save_high_scores();
// Draws the boxed table over text rows 3 to 22.
void show_high_scores();
// The game-over screen: 13 after a name was entered, otherwise the result of
// the 15-second wait (a key code, 0 for PgDn, -1 when the time ran out).
int16_t run_game_over();

// Reads only the first record of the score file into entry 0 and sets
// high_score from it; leaves both alone when the file cannot be opened.
void read_first_high_score_record();

// Makes room for a qualifying score: the entries from its place down move
// one row, the last one drops out, and the place gets the score, the level
// and an empty name. A score equal to a stored one goes below it. Returns
// the place (0 to 9).
int16_t insert_high_score(int32_t score, int16_t level);
// The same rule applied to any table.
int16_t insert_high_score_into(HighScoreTable& table, int32_t score, int16_t level);

// A score file that exists but cannot be used, or cannot be written: says
// so on stderr, once for each path in a run. The game goes on with the
// table in memory and leaves that file alone for the rest of the run.
void report_score_file_problem(const std::string& path, const std::string& why);

// The path of the score file, rebuilt at every pass of the outer loop.
extern std::string score_path;
// Off while a replay plays: the table then lives in memory only, and the
// boss key re-reads no score file.
extern bool score_file_in_use;
// In use, with a path and not given up: the game reads and writes the file.
bool score_file_used();
