#pragma once
// The ten best results of this run: the table in memory, loaded from and
// saved to the score file, and drawn.

#include <cstdint>
#include <string>

#include "screens/high_score_table.h"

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
// Draws the boxed table over text rows 3 to 22.
void show_high_scores();
// Reads only the first record of the score file into entry 0 and sets
// high_score from it; leaves both alone when the file cannot be opened.
void read_first_high_score_record();

// Puts a qualifying score into the table in memory (insert_high_score_into);
// returns its place.
int16_t insert_high_score(int32_t score, int16_t level);

// A score file that exists but cannot be used, or cannot be written: says
// so on stderr, once for each path in a run. The game goes on with the
// table in memory and tries the file again at the next read or save.
void report_score_file_problem(const std::string& path, const std::string& why);
// An entry whose save failed: kept in memory, in every table read from the
// file, until a later save puts it into the file.
void keep_unsaved_entry(const HighScoreEntry& entry);
// Puts the entries kept in memory into a table read from the file.
void merge_unsaved_entries(HighScoreTable& table);
// Saves the entries kept in memory into the file; false, with the reason,
// when the file still cannot take them.
bool save_unsaved_entries(std::string* error);

// The path of the score file, rebuilt at every pass of the outer loop.
extern std::string score_path;
// Off while a replay plays: the table then lives in memory only, and the
// boss key re-reads no score file.
extern bool score_file_in_use;
// In use and with a path: the game reads and writes the file.
bool score_file_used();
