// The timed replay counts what the game did; its speed is bench's business.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "game/constants.h"
#include "platform/console.h"
#include "program/replay_file.h"
#include "program/timedemo.h"
#include "test_files.h"

namespace {

const std::filesystem::path replay_dir = test_files::source_path("tests/replays/reference");

uint64_t lines_starting(const std::string& text, const std::string& word) {
    uint64_t n = 0;
    for (const std::string& line : test_files::lines_of(text)) n += line.rfind(word, 0) == 0;
    return n;
}

struct Case {
    const char* name;
};

class TimedemoTest : public ::testing::TestWithParam<Case> {};

// The counts agree with the reference trace of the same game.
TEST_P(TimedemoTest, CountsPiecesAndActionPiecesOfTheTrace) {
    auto replay_path = replay_dir / (std::string(GetParam().name) + ".replay");
    auto trace_path = replay_dir / (std::string(GetParam().name) + ".trace");
    ASSERT_TRUE(std::filesystem::exists(replay_path)) << replay_path;
    ReplayFile replay;
    std::string error;
    ASSERT_TRUE(parse_replay(test_files::read_file(replay_path), replay, error)) << error;
    std::string trace = test_files::read_file(trace_path);

    uint64_t calls_before = key_waiting_calls();
    tovlak::TimedemoFigures f = tovlak::time_replay(replay);
    uint64_t calls = key_waiting_calls() - calls_before;
    EXPECT_EQ(f.pieces, lines_starting(trace, "piece "));
    if (replay.demo) {
        // A demonstration tick asks the keyboard twice (read_key asks again),
        // and each piece's two emptyings of the buffer once each.
        EXPECT_EQ(f.ticks, (calls - 2 * f.pieces) / 2);
    }
    EXPECT_EQ(f.action_pieces, lines_starting(trace, "action "));
    // A piece crosses at most entry_column columns, one a tick; every one takes
    // at least one.
    EXPECT_GE(f.ticks, f.pieces + f.action_pieces);
    EXPECT_LE(f.ticks, entry_column * (f.pieces + f.action_pieces));
    EXPECT_GT(f.real_ms, 0);
}

// Named in test names and failures by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Reference, TimedemoTest,
                         ::testing::Values(Case{"demo_900"}, Case{"demo_905"}, Case{"smart_77_000"},
                                           Case{"smart_77_002"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Timedemo, FigureLineHasEveryField) {
    tovlak::TimedemoFigures f{1200, 40, 3, 2.5, 480000};
    EXPECT_EQ(tovlak::format_figures(f),
              "ticks 1200 pieces 40 action_pieces 3 real_ms 2.50 ticks_per_second 480000");
}

TEST(Timedemo, UnreadableOrMalformedFileIsStatusTwo) {
    EXPECT_EQ(tovlak::run_timedemo("/nonexistent/game.replay"), 2);
    const test_files::ScratchDir scratch("timedemo");
    const std::string bad = scratch / "bad.replay";
    test_files::write_file(bad, "tovlak-replay 1\nadapter vga\nkey x y\n");
    EXPECT_EQ(tovlak::run_timedemo(bad), 2);
}

}  // namespace
