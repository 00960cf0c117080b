#pragma once
// Where a watched game stands, in words: for the window's title and the
// page's hint line.

#include <string>

#include "program/watch_host.h"
#include "program/watch_replay.h"

namespace tovlak {

// "level 4 of 12, 1:23 of 9:41, x2"; "paused" in place of the speed; the
// figures of a game not yet scanned are left out.
std::string watch_state_line(const WatchHost& watch, const ReplayFigures& figures);
// 83,000 ms as "1:23"; an hour or more as "1:02:03".
std::string clock_text(int64_t ms);

}  // namespace tovlak
