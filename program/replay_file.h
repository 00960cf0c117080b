#pragma once
// The text form of a replay: adapter, calendar second, mode, the high score
// the game started with, and the keys, each entering just before a numbered
// call of key_waiting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest replay file, or keys file, the program reads: far more than
// a real game writes. A recorded key is one line of at most about 20 bytes
// ("key 12345678 200\n"), and a game reads at most one key a tick, a tick
// lasting 50 ms at the fastest pace (a slammed piece crosses the arena in a
// few quicker ones). 4 MiB holds about 200,000 keys: nearly three hours of
// a key in every tick without a pause, or some twenty hours at the three
// keys a second of the longest games kept with the tests (to level 10, some
// 50 KB each).
constexpr size_t max_recording_bytes = 4 * 1024 * 1024;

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

namespace tovlak {
// Text of a replay file, as parse_replay reads it.
std::string format_replay(const ReplayFile& replay);
}  // namespace tovlak
