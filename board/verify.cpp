#include "board/verify.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "board/verify_host.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/play_loop.h"
#include "game/trace.h"
#include "hosts/headless/headless_host.h"
#include "platform/graphics.h"
#include "platform/program_exit.h"
#include "program/replay.h"

namespace board {

namespace {
// Parsing stops at the first character that is not part of the number, so the rest of the line
// does no harm. A minus sign is accepted, which a quota below 0 needs; text without a number gives
// 0.
int read_int(std::string_view text) {
    int v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Columns completed, from the trace: each level line starts a quota, and
// every later line carries what is left of it.
int32_t columns_from_trace(std::string_view trace) {
    constexpr std::string_view quota = " quota ";
    int32_t total = 0;
    int level_start = 0, last = 0;
    bool in_level = false;
    while (!trace.empty()) {
        const size_t end = trace.find('\n');
        const std::string_view line = trace.substr(0, end);
        // npos + 1 wraps to 0, so without this test a last line lacking its newline would be read
        // again forever.
        trace = end == std::string_view::npos ? std::string_view{} : trace.substr(end + 1);
        const size_t at = line.find(quota);
        if (at == std::string_view::npos) continue;
        const int q = read_int(line.substr(at + quota.size()));
        if (line.starts_with("level ")) {
            // A new level line closes the level before it: a quota that began at 5 and was last
            // seen at -1 adds 6 columns.
            if (in_level) total += level_start - last;
            level_start = last = q;
            in_level = true;
        } else if (in_level) {
            last = q;
        }
    }
    // No level line follows the last level, so its columns are added here.
    if (in_level) total += level_start - last;
    return total;
}

Verdict verdict_of(const ReplayFile& replay, int16_t result, int32_t columns, uint64_t ticks, int64_t played_us,
                   bool over_limit) {
    Verdict v;
    v.ticks = ticks;
    v.score = game.score;
    v.level = game.level;
    v.columns = columns;
    v.played_ms = played_us / 1000;
    // The order decides: a game past a limit is over_limit whatever result it returned, and a
    // demonstration counts as one even if its arena overflowed.
    if (over_limit)
        v.end = GameEnd::over_limit;
    else if (result == replay_interrupted)
        v.end = GameEnd::unfinished;
    else if (result == key_escape)
        // A banner that ran out of keys ends the game as Esc does, but the
        // player never left it.
        v.end = level_banner_gave_up() ? GameEnd::unfinished : GameEnd::escaped;
    else if (replay.demo)
        v.end = GameEnd::demonstration;
    else if (game.rest_state == rest_overflow)
        v.end = GameEnd::game_over;
    else
        v.end = GameEnd::unfinished;
    return v;
}

// Drawing only counts while it lives, whatever ends the replay.
struct CountingOnly {
    // The drawing code is given the address of the host's clock, so this object must end before
    // the host does; the inner block in verify_replay sees to that.
    explicit CountingOnly(VerifyHost& host) { set_counting_only(true, &host.time()); }
    ~CountingOnly() { set_counting_only(false); }
    CountingOnly(const CountingOnly&) = delete;
    CountingOnly& operator=(const CountingOnly&) = delete;
};

// Limits too large to multiply become INT64_MAX instead of overflowing.
int64_t us_of_ms(int64_t ms) { return ms > INT64_MAX / 1000 ? INT64_MAX : ms * 1000; }
}  // namespace

int64_t least_played_ms(const ReplayFile& replay) {
    if (replay.keys.empty()) return 0;
    // A key is seen by at most a few checks before it is read (a look, then
    // the read's own): those are not counted as ending anything.
    const uint64_t last = replay.keys.back().call_index;
    const uint64_t seeing = checks_per_key * static_cast<uint64_t>(replay.keys.size());
    const uint64_t idle = last > seeing ? last - seeing : 0;
    return static_cast<int64_t>(std::min<uint64_t>(idle, INT64_MAX / min_key_check_us) * min_key_check_us / 1000);
}

int deal_of(const ReplayFile& replay) { return static_cast<int>(replay.calendar & 2047); }

Verdict verify_replay(const ReplayFile& replay, const VerifyLimits& limits, std::string* trace_out,
                      std::vector<RestingPlace>* rests) {
    VerifyHost host(replay, limits.max_ticks, us_of_ms(limits.max_played_ms));
    // The resting places are read off the trace as it grows.
    std::string own_trace;
    if (rests && !trace_out) trace_out = &own_trace;
    host.keep_rests(rests, trace_out ? trace_out->size() : 0);
    const uint64_t ticks_before = ticks_played();
    int16_t result;
    {
        CountingOnly counting(host);
        // A break that ended the last game leaves the next one its own.
        arm_quit_program();
        result = play_replay_with(host, replay, trace_out);
    }
    return verdict_of(replay, result, host.columns(), ticks_played() - ticks_before, host.now_us(),
                      host.over_limit());
}

Verdict reference_verdict_by_drawing(const ReplayFile& replay, const VerifyLimits& limits, std::string* trace_out) {
    tovlak::HeadlessHost host;
    host.set_period_drawing(true);
    std::string trace;
    const uint64_t ticks_before = ticks_played();
    arm_quit_program();
    const int16_t result = play_replay_on(host, replay, trace);
    const uint64_t ticks = ticks_played() - ticks_before;
    const Verdict v = verdict_of(replay, result, columns_from_trace(trace), ticks, host.now_us(),
                                 ticks > limits.max_ticks || host.now_us() > us_of_ms(limits.max_played_ms));
    if (trace_out) trace_out->append(trace);
    return v;
}

}  // namespace board
