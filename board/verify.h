#pragma once
// The board's verdict on a recording: the game replayed by the core on a
// headless host of its own, in virtual time, and what the replay produced.
// The board posts these figures, never the ones a client claims.

#include <cstdint>
#include <string>
#include <vector>

#include "board/play_print.h"
#include "program/replay_file.h"

namespace board {

enum class GameEnd {
    game_over,      // the arena overflowed: a scored game
    escaped,        // left with Esc: not scored
    unfinished,     // the keys ran out before the game ended (a banner waited)
    over_limit,     // more ticks, or a longer game, than VerifyLimits allows
    demonstration,  // a game that played itself (mode demo): not scored
};

struct VerifyLimits {
    uint64_t max_ticks = 2'000'000;  // pace ticks of ordinary and action pieces
    // The longest game at its own pace; a game waiting at a banner for a key
    // that comes at the end of time still ends here. No game longer than a
    // ticket's life can arrive in time anyway.
    int64_t max_played_ms = 24 * 3600 * 1000;
};

struct Verdict {
    GameEnd end = GameEnd::unfinished;
    int32_t score = 0;
    int16_t level = 0;
    int32_t columns = 0;     // columns completed over the whole game
    uint64_t ticks = 0;      // over_limit: those begun when it was stopped
    // How long the game lasts at its own pace, drawing at the period speed
    // (the headless host's virtual time): no real game arrives sooner.
    int64_t played_ms = 0;

    bool operator==(const Verdict&) const = default;
};

// Replays a parsed recording, stopping at the first tick or the first moment
// past a limit. Nothing is drawn, but every drawing operation takes its
// period time, so the figures are those of reference_verdict_by_drawing. The game's
// trace is appended to trace when one is given, and where each piece came
// to rest to rests. The core's state is global: one replay at a time in a
// process, each one starting afresh.
Verdict verify_replay(const ReplayFile& replay, const VerifyLimits& limits = {}, std::string* trace = nullptr,
                      std::vector<RestingPlace>* rests = nullptr);

// The least time a recording's game can last at its own pace, read from its
// keys alone: every check of the keyboard before its last key that finds
// no key waiting ends a pace tick, a slammed piece's step or a wait, none
// of which the game plays in less than min_key_check_us (the quickest seen
// are some 18 ms). A game that arrives sooner than this after its ticket is
// refused without being replayed.
constexpr int64_t min_key_check_us = 1000;
constexpr uint64_t checks_per_key = 3;
int64_t least_played_ms(const ReplayFile& replay);

// The deal a recording plays: the pieces come in the order of its calendar
// second modulo 2048.
int deal_of(const ReplayFile& replay);

// The reference verdict: the same replay on the headless host with every
// pixel drawn, the limits looked at only once it has ended. verify_replay
// skips the drawing for speed; the tests and the benchmarks hold it to this
// one, and the board draws an entry's last screen with it.
Verdict reference_verdict_by_drawing(const ReplayFile& replay, const VerifyLimits& limits = {},
                                     std::string* trace = nullptr);

}  // namespace board
