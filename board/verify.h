#pragma once
// The board's verdict on a recording: the game replayed by the core on a
// headless host of its own, in virtual time, and what the replay produced.
// The board posts these figures, never the ones a client claims.

#include <cstdint>
#include <string>

#include "program/replay_file.h"

namespace board {

enum class GameEnd {
    game_over,    // the arena overflowed: a scored game
    escaped,      // left with Esc: not scored
    unfinished,   // the keys ran out before the game ended (a banner waited)
    over_limit,   // more ticks than VerifyLimits allows
};

struct VerifyLimits {
    uint64_t max_ticks = 2'000'000;  // pace ticks of ordinary and action pieces
};

struct Verdict {
    GameEnd end = GameEnd::unfinished;
    int32_t score = 0;
    int16_t level = 0;
    int32_t columns = 0;     // columns completed over the whole game
    uint64_t ticks = 0;
    // How long the game lasts at its own pace, drawing at the period speed
    // (the headless host's virtual time): no real game arrives sooner.
    int64_t played_ms = 0;
};

// Replays a parsed recording. Not reentrant: the core's state is global.
Verdict verify_replay(const ReplayFile& replay, const VerifyLimits& limits = {});

}  // namespace board
