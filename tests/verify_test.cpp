#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "board/verify.h"
#include "program/replay_file.h"
#include "test_files.h"

namespace {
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
}  // namespace

// The verdict's figures are those the recorded game's trace ends with.
TEST(Verify, VerdictOfEveryReferenceGameIsItsTracesEnd) {
    const auto dir = test_files::source_path("tests/replays/reference");
    int games = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".replay") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ReplayFile replay;
        std::string error;
        ASSERT_TRUE(parse_replay(test_files::read_file(entry.path()), replay, error)) << error;
        if (replay.demo) continue;
        ++games;
        const TraceEnd expected = end_of(test_files::read_file(std::filesystem::path(entry.path()).replace_extension(".trace")));
        const board::Verdict v = board::verify_replay(replay);
        EXPECT_EQ(v.score, expected.score);
        EXPECT_EQ(v.level, expected.level);
        EXPECT_EQ(v.end, expected.result == 27 ? board::GameEnd::escaped : board::GameEnd::game_over);
        EXPECT_GT(v.ticks, 0u);
        EXPECT_GT(v.played_ms, 0);
    }
    EXPECT_GE(games, 8);
}
