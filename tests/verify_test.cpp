#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "board/verify.h"
#include "board/verify_host.h"
#include "game/game_state.h"
#include "host/framebuffer.h"
#include "hosts/headless/headless_host.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

struct StoredGame {
    std::string name;
    ReplayFile replay;
    std::string trace;  // what replaying it must print
};

// Every recorded game of the test data, with the trace it must print.
const std::vector<StoredGame>& stored_games() {
    static const std::vector<StoredGame> games = [] {
        std::vector<StoredGame> found;
        for (const char* dir : {"tests/replays", "tests/replays/reference"}) {
            for (const auto& entry : fs::directory_iterator(test_files::source_path(dir))) {
                if (entry.path().extension() != ".replay") continue;
                StoredGame g;
                g.name = entry.path().filename().string();
                std::string error;
                EXPECT_TRUE(parse_replay(test_files::read_file(entry.path()), g.replay, error)) << g.name << ": " << error;
                g.trace = test_files::read_file(fs::path(entry.path()).replace_extension(".trace"));
                found.push_back(std::move(g));
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return found;
    }();
    return games;
}

const StoredGame& stored_game(const std::string& name) {
    for (const auto& g : stored_games())
        if (g.name == name) return g;
    ADD_FAILURE() << "no stored game " << name;
    return stored_games().front();
}

struct TraceEnd {
    int result = -1;
    long score = -1;
    int level = -1;
};

TraceEnd end_of(const std::string& trace) {
    TraceEnd e;
    for (const auto& line : test_files::lines_of(trace))
        if (std::sscanf(line.c_str(), "end result %d score %ld level %d", &e.result, &e.score, &e.level) == 3) break;
    return e;
}

std::string describe(const board::Verdict& v) {
    char text[200];
    std::snprintf(text, sizeof text, "end %d score %d level %d columns %d ticks %llu played_ms %lld",
                  static_cast<int>(v.end), v.score, v.level, v.columns, static_cast<unsigned long long>(v.ticks),
                  static_cast<long long>(v.played_ms));
    return text;
}
}  // namespace

// The fast replay's verdict and trace are the full replay's, on every
// stored game, and the trace is the one stored with it.
TEST(Verify, EveryStoredGameGivesTheFullReplaysVerdictAndTrace) {
    ASSERT_GE(stored_games().size(), 17u);
    for (const StoredGame& g : stored_games()) {
        SCOPED_TRACE(g.name);
        std::string fast_trace, full_trace;
        const board::Verdict fast = board::verify_replay(g.replay, {}, &fast_trace);
        const board::Verdict full = board::reference_verdict_by_drawing(g.replay, {}, &full_trace);
        EXPECT_EQ(fast, full) << describe(fast) << "\n" << describe(full);
        EXPECT_EQ(fast_trace, full_trace);
        EXPECT_EQ(fast_trace, g.trace);
        EXPECT_GT(fast.ticks, 0u);
        EXPECT_GT(fast.played_ms, 0);
    }
}

// To the microsecond and the pixel: the verifier's host, only counting,
// charges every operation of the game what the headless host charges it
// drawing at the period speed.
TEST(Verify, CountedGameTakesTheDrawnGamesTimeToTheMicrosecond) {
    for (const StoredGame& g : stored_games()) {
        SCOPED_TRACE(g.name);
        std::string drawn_trace, counted_trace;
        tovlak::HeadlessHost drawn;
        drawn.set_period_drawing(true);
        play_replay_on(drawn, g.replay, drawn_trace);

        board::VerifyHost counted(g.replay, UINT64_MAX, INT64_MAX);
        set_counting_only(true);
        play_replay_with(counted, g.replay, &counted_trace);
        set_counting_only(false);

        EXPECT_EQ(counted.pixels_charged(), drawn.pixels_charged());
        EXPECT_EQ(counted.now_us(), drawn.now_us());
        EXPECT_EQ(counted_trace, drawn_trace);
        EXPECT_FALSE(counted.over_limit());
    }
}

// Call for call, the verifier's host keeps the headless host's time: clock
// readings, sleeps and drawing of every size, in any order.
TEST(Verify, HostKeepsTheHeadlessHostsTime) {
    tovlak::HeadlessHost headless;
    headless.set_period_drawing(true);
    board::VerifyHost verifier(ReplayFile{}, UINT64_MAX, INT64_MAX);
    std::mt19937 random(21);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int step = 0; step < 200'000; ++step) {
        switch (below(4)) {
        case 0:
            ASSERT_EQ(verifier.monotonic_us(), headless.monotonic_us()) << step;
            break;
        case 1: {
            const int64_t t = headless.now_us() + below(3000) - 500;
            verifier.idle_until_us(t);
            headless.idle_until_us(t);
            break;
        }
        default: {
            const int pixels = below(8) == 0 ? below(300'000) : below(700);
            verifier.charge_drawing(pixels);
            headless.charge_drawing(pixels);
        }
        }
        ASSERT_EQ(verifier.now_us(), headless.now_us()) << step;
    }
    EXPECT_EQ(verifier.pixels_charged(), headless.pixels_charged());
}

// The figures are the game's own: its trace's end, and the columns its
// levels' quotas went down by.
TEST(Verify, VerdictIsTheRecordedGamesEnd) {
    struct Case {
        const char* game;
        board::GameEnd end;
        int32_t columns;
    };
    const Case cases[] = {
        // Its keys end at a banner; that marks nothing on the game left with
        // Esc after it.
        {"smart_77_001.replay", board::GameEnd::unfinished, 7},
        {"escape_ega.replay", board::GameEnd::escaped, 0},
        {"every_key.replay", board::GameEnd::game_over, 0},
        {"demo_900.replay", board::GameEnd::demonstration, 0},
        {"demo_905.replay", board::GameEnd::demonstration, 0},
        {"smart_77_000.replay", board::GameEnd::escaped, 34},
        {"smart_77_002.replay", board::GameEnd::game_over, 23},
        {"smart_77_003.replay", board::GameEnd::game_over, 2},
        {"smart_91_003.replay", board::GameEnd::game_over, 49},
        {"smart_91_008.replay", board::GameEnd::game_over, 69},
        {"smart_91_013.replay", board::GameEnd::game_over, 63},
        {"smart_93_007.replay", board::GameEnd::game_over, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        const StoredGame& g = stored_game(c.game);
        const TraceEnd expected = end_of(g.trace);
        const board::Verdict v = board::verify_replay(g.replay);
        EXPECT_EQ(v.end, c.end);
        EXPECT_EQ(v.score, expected.score);
        EXPECT_EQ(v.level, expected.level);
        EXPECT_EQ(v.columns, c.columns);
    }
}

// The replay stops at the first tick past the limit, not at the end of the
// game, and a game of just the allowed ticks is not over it.
TEST(Verify, StopsAtTheFirstTickPastTheLimit) {
    const StoredGame& g = stored_game("smart_91_008.replay");
    const board::Verdict whole = board::verify_replay(g.replay);
    ASSERT_EQ(whole.end, board::GameEnd::game_over);
    for (uint64_t limit : {uint64_t{0}, uint64_t{1}, uint64_t{1000}, whole.ticks - 1}) {
        SCOPED_TRACE(limit);
        board::VerifyLimits limits;
        limits.max_ticks = limit;
        const board::Verdict v = board::verify_replay(g.replay, limits);
        EXPECT_EQ(v.end, board::GameEnd::over_limit);
        EXPECT_EQ(v.ticks, limit + 1);
        EXPECT_LE(v.played_ms, whole.played_ms);
    }
    board::VerifyLimits early;
    early.max_ticks = 1000;
    EXPECT_LT(board::verify_replay(g.replay, early).played_ms, whole.played_ms / 4);
    board::VerifyLimits exact;
    exact.max_ticks = whole.ticks;
    EXPECT_EQ(board::verify_replay(g.replay, exact), whole);
}

TEST(Verify, StopsAtTheFirstLookPastTheTimeAllowed) {
    const StoredGame& g = stored_game("smart_91_008.replay");
    const board::Verdict whole = board::verify_replay(g.replay);
    board::VerifyLimits limits;
    limits.max_played_ms = 60'000;
    const board::Verdict v = board::verify_replay(g.replay, limits);
    EXPECT_EQ(v.end, board::GameEnd::over_limit);
    EXPECT_GE(v.played_ms, 60'000);
    EXPECT_LT(v.played_ms, 61'000);
    EXPECT_LT(v.ticks, whole.ticks);
    limits.max_played_ms = whole.played_ms + 1;
    EXPECT_EQ(board::verify_replay(g.replay, limits), whole);
}

// A recording whose key for the NEXT LEVEL banner comes at the end of time
// waits at the banner without a tick: it ends at the time allowed, after a
// bounded number of looks at the keyboard, not at the key.
TEST(Verify, GameWaitingForEverAtTheBannerEndsAtTheTimeAllowed) {
    const StoredGame& g = stored_game("smart_77_001.replay");
    // The first look at the keyboard once the first level's quota is met.
    uint64_t level_done = UINT64_MAX;
    {
        tovlak::HeadlessHost host;
        host.before_key_waiting = [&](uint64_t calls) {
            if (level_done == UINT64_MAX && game.level == 1 && game.columns_to_fill <= 0) level_done = calls;
        };
        std::string trace;
        play_replay_on(host, g.replay, trace);
    }
    ASSERT_NE(level_done, UINT64_MAX);
    ReplayFile forever = g.replay;
    std::erase_if(forever.keys, [&](const ReplayKey& k) { return k.call_index >= level_done; });
    forever.keys.push_back({1'000'000'000'000'000, ' '});

    const uint64_t looks_before = key_waiting_calls();
    std::string trace;
    const board::Verdict v = board::verify_replay(forever, {}, &trace);
    EXPECT_EQ(v.end, board::GameEnd::over_limit);
    EXPECT_GE(v.played_ms, board::VerifyLimits{}.max_played_ms);
    EXPECT_LT(v.played_ms, board::VerifyLimits{}.max_played_ms + 2000);
    // One look a second of the day allowed, and those of the first level.
    EXPECT_LT(key_waiting_calls() - looks_before, level_done + 90'000);
    EXPECT_EQ(trace.find("level 2"), std::string::npos);
    EXPECT_NE(trace.find("level 1"), std::string::npos);
}

// A worker verifies game after game in one process: each verdict is the
// game's own, whatever came before it (a game stopped half-way included),
// and the drawing is left as it was found.
TEST(Verify, GamesBackToBackGetTheirOwnVerdicts) {
    const StoredGame& a = stored_game("smart_91_003.replay");
    const StoredGame& b = stored_game("smart_77_001.replay");
    const StoredGame& c = stored_game("every_key_cga.replay");
    const board::Verdict va = board::reference_verdict_by_drawing(a.replay);
    const board::Verdict vb = board::reference_verdict_by_drawing(b.replay);
    const board::Verdict vc = board::reference_verdict_by_drawing(c.replay);
    ASSERT_NE(va, vb);
    // Nothing is drawn: the picture keeps what it held (at the game's size).
    board::verify_replay(a.replay);
    std::fill(framebuffer.pixels.begin(), framebuffer.pixels.end(), 9);
    const std::vector<uint8_t> picture = framebuffer.pixels;
    board::verify_replay(a.replay);
    EXPECT_EQ(framebuffer.pixels, picture);

    board::VerifyLimits stop_early;
    stop_early.max_ticks = 700;
    const board::Verdict a_stopped = board::verify_replay(a.replay, stop_early);
    const board::Verdict b_stopped = board::verify_replay(b.replay, stop_early);
    EXPECT_EQ(a_stopped.end, board::GameEnd::over_limit);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(board::verify_replay(a.replay), va);
        EXPECT_EQ(board::verify_replay(b.replay, stop_early), b_stopped);
        EXPECT_EQ(board::verify_replay(b.replay), vb);
        EXPECT_EQ(board::verify_replay(c.replay), vc);
        EXPECT_EQ(board::verify_replay(a.replay, stop_early), a_stopped);
        EXPECT_EQ(board::verify_replay(b.replay), vb);
        EXPECT_FALSE(counting_only());
    }
}
