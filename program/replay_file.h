#pragma once
// The text form of a replay: adapter, calendar second, mode, the high score
// the game started with, and the keys, each entering just before a numbered
// call of key_waiting.

#include <cstdint>
#include <string>
#include <vector>

struct ReplayKey {
    uint64_t call_index;  // counted from 0 over the game's key_waiting calls
    int16_t code;         // key code: a character, or 128 + scan code
};

struct ReplayFile {
    std::string adapter;  // vga, ega or cga
    int64_t calendar = 0;
    bool demo = false;
    // The best score of the table when the game began, shown in the status
    // bar; 0 for replays recorded before it was kept.
    int32_t high_score = 0;
    std::vector<ReplayKey> keys;  // in file order, indices never decreasing
};

// Parses the text; on a malformed line fills error ("line N: ...") and
// returns false.
bool parse_replay(const std::string& text, ReplayFile& replay, std::string& error);
