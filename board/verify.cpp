#include "board/verify.h"

#include <cstdio>
#include <sstream>

#include "game/constants.h"
#include "game/game_state.h"
#include "game/trace.h"
#include "hosts/headless/headless_host.h"
#include "program/replay.h"

namespace board {

namespace {
// Columns completed, from the trace: each level line starts a quota, and
// every later line carries what is left of it.
int32_t columns_from_trace(const std::string& trace) {
    std::istringstream in(trace);
    std::string line;
    int32_t total = 0;
    int level_start = 0, last = 0;
    bool in_level = false;
    while (std::getline(in, line)) {
        int l = 0, q = 0;
        if (std::sscanf(line.c_str(), "level %d quota %d", &l, &q) == 2) {
            if (in_level) total += level_start - last;
            level_start = last = q;
            in_level = true;
        } else if (auto at = line.find(" quota "); at != std::string::npos && in_level) {
            if (std::sscanf(line.c_str() + at, " quota %d", &q) == 1) last = q;
        }
    }
    if (in_level) total += level_start - last;
    return total;
}
}  // namespace

Verdict verify_replay(const ReplayFile& replay, const VerifyLimits& limits) {
    tovlak::HeadlessHost host;
    host.set_period_drawing(true);
    std::string trace;
    const uint64_t ticks_before = ticks_played();
    const int16_t result = play_replay_on(host, replay, trace);

    Verdict v;
    v.ticks = ticks_played() - ticks_before;
    v.score = game.score;
    v.level = game.level;
    v.columns = columns_from_trace(trace);
    v.played_ms = host.now_us() / 1000;
    if (v.ticks > limits.max_ticks)
        v.end = GameEnd::over_limit;
    else if (result == replay_interrupted)
        v.end = GameEnd::unfinished;
    else if (result == key_escape)
        v.end = GameEnd::escaped;
    else if (game.rest_state == rest_overflow)
        v.end = GameEnd::game_over;
    else
        v.end = GameEnd::unfinished;
    return v;
}

}  // namespace board
