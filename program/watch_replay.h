#pragma once
// Watching a recorded game with the viewer's controls, on any host: the
// game plays over a WatchHost, starts again from its beginning for every
// jump (replayed in virtual time to the level asked, then played on), and
// once over stands on its last picture, with a line saying so, until the
// viewer leaves or jumps back into it. A game the recorded player left
// with Escape ends the watch there, as it ended the program then.

#include <cstdint>
#include <functional>
#include <string>

#include "program/replay_file.h"
#include "program/watch_host.h"

namespace tovlak {

// What a replay comes to, found by playing it through in virtual time
// before it is watched.
struct ReplayFigures {
    int last_level = 0;
    int32_t score = 0;
    int64_t length_ms = 0;  // of the game's clock
};
ReplayFigures scan_replay(const ReplayFile& replay);

// The line on the last picture.
const char* watch_over_line();

// Plays the replay over watch until the viewer leaves (0), or until the
// real host's break ends it before the game is over (1, said on standard
// error as "replay interrupted"). over is told each time the game comes to
// its end, with the trace of the whole replay. Without stay_at_end the
// watch ends with the game (0).
int watch_replay(WatchHost& watch, const ReplayFile& replay, const std::function<void(const std::string&)>& over,
                 bool stay_at_end = true);

}  // namespace tovlak
