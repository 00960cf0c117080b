// Long runs on the headless host: a day of demonstration games back to
// back with the heap flat, and a game under a flood of keystrokes that
// keeps its pace with a bounded type-ahead buffer.

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/pace.h"
#include "game/pieces.h"
#include "game/play_loop.h"
#include "game/prepare_machine.h"
#include "game/video_mode.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "screens/status_bar.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program has allocated and not freed.
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Everything a game needs, as a pass of the outer loop leaves it.
void prepare_game(tovlak::HeadlessHost& host) {
    tovlak::set_host(&host);
    prepare_fresh_machine(adapter_vga);
    draw_status_frame();
}

constexpr int64_t second_us = 1000000;
constexpr int64_t day_us = 24 * 3600 * second_us;

}  // namespace

// Each game gets a host of its own (the headless host logs every tone it
// plays, which would grow over a day); the calendar runs on from game to
// game, so every game has a seed of its own.
TEST(Soak, DemoGamesBackToBackForADayOfVirtualTime) {
    const int64_t calendar_start = 1766400000;
    int64_t virtual_us = 0;
    int games = 0;
    size_t heap_at_half_day = 0;
    while (virtual_us < day_us) {
        tovlak::HeadlessHost host;
        host.set_calendar_seconds(calendar_start + virtual_us / second_us);
        host.set_no_more_input(true);
        host.end_at_ms(6 * 3600 * 1000);   // a game that never ends breaks off here
        prepare_game(host);
        game.demo_mode = -1;
        game.level = 5;
        int16_t result = -999;
        try {
            result = play_game();
        } catch (const tovlak::ProgramExit&) {
        }
        tovlak::set_host(nullptr);
        ASSERT_EQ(result, 0) << "game " << games << " did not end by overflowing, after "
                             << host.now_us() / second_us << " virtual seconds";
        ASSERT_GT(host.now_us(), second_us) << "game " << games << " took no time";
        virtual_us += host.now_us();
        ++games;
        // Buffers that grow to the longest game so far have settled by then.
        if (heap_at_half_day == 0 && virtual_us >= day_us / 2) heap_at_half_day = heap_in_use();
    }
    size_t heap_at_end = heap_in_use();
    RecordProperty("games", games);
    EXPECT_LE(heap_at_end, heap_at_half_day + 16 * 1024)
        << games << " games; over the second half day the heap grew from " << heap_at_half_day
        << " to " << heap_at_end << " bytes";
}

// 1,000 keystrokes a second (steering and turning, keys that neither end
// nor hurry the game) for two virtual minutes of a real game.
struct FloodRun {
    size_t most_buffered = 0;   // keystrokes waiting at once
    int64_t ticks = 0, slow_ticks = 0, fast_ticks = 0;
};

FloodRun run_key_flood() {
    FloodRun run;
    tovlak::HeadlessHost host;
    const int64_t flood_ms = 120 * 1000;
    const int16_t keys[] = {key_up, key_down, key_space, key_down, key_up};
    for (int64_t ms = 1; ms <= flood_ms; ++ms) host.schedule_key(ms, keys[ms % 5]);
    host.end_at_ms(flood_ms);

    int16_t last_col = -1;
    int64_t last_change_us = -1;
    host.before_key_waiting = [&](uint64_t) {
        run.most_buffered = std::max(run.most_buffered, host.buffered_keystrokes());
        if (game.piece_col == last_col) return;
        // One column left is one tick of the piece, as long as it is not slammed.
        if (last_col >= 0 && game.piece_col == last_col - 1 && !game.slamming) {
            int64_t tick_us = host.now_us() - last_change_us;
            int64_t pace_us = pace_for_level(game.level) * 1000;
            ++run.ticks;
            if (tick_us > pace_us + 2000) ++run.slow_ticks;
            if (tick_us < pace_us) ++run.fast_ticks;
        }
        last_col = game.piece_col;
        last_change_us = host.now_us();
    };
    prepare_game(host);
    try {
        play_game();
    } catch (const tovlak::ProgramExit&) {
    }
    host.before_key_waiting = nullptr;
    tovlak::set_host(nullptr);
    return run;
}

TEST(KeyFlood, EveryTickKeepsThePace) {
    FloodRun run = run_key_flood();
    ASSERT_GT(run.ticks, 100);
    EXPECT_EQ(run.slow_ticks, 0) << "of " << run.ticks << " ticks";
    EXPECT_EQ(run.fast_ticks, 0) << "of " << run.ticks << " ticks";
}

// The PC's type-ahead buffer holds 15 keystrokes and drops the rest.
TEST(KeyFlood, TypeAheadHoldsFifteenKeystrokes) {
    FloodRun run = run_key_flood();
    EXPECT_EQ(run.most_buffered, 15u);
}
