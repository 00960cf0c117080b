#pragma once
// The timed replay: plays a replay file headless as fast as the machine
// allows, drawing included, and prints one line of figures.

#include <cstdint>
#include <string>

#include "program/replay_file.h"

namespace tovlak {

struct TimedemoFigures {
    uint64_t ticks = 0;          // pace ticks of ordinary and action pieces
    uint64_t pieces = 0;         // ordinary pieces played
    uint64_t action_pieces = 0;
    double real_ms = 0;
    double ticks_per_second = 0;
};

// Plays the replay once and measures it.
TimedemoFigures time_replay(const ReplayFile& replay);
// "ticks 9120 pieces 402 action_pieces 31 real_ms 41.2 ticks_per_second 221359"
std::string format_figures(const TimedemoFigures& figures);

// tovlak --timedemo FILE: prints the line; 0, or 2 for a file that cannot be
// read or parsed.
int run_timedemo(const std::string& path);

}  // namespace tovlak
