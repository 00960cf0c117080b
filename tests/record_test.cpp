// A recorded game replays exactly: the trace of the game as it was played
// and the trace of its replay are the same, line for line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game/arena.h"
#include "game/constants.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "game/play_loop.h"
#include "game/prepare_machine.h"
#include "game/read_key.h"
#include "game/video_mode.h"
#include "host/framebuffer.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "program/record.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "program/run_program_on.h"
#include "program/score_location.h"
#include "program/startup.h"
#include "screen_text.h"
#include "screens/high_scores.h"
#include "screens/status_bar.h"
#include "test_files.h"

namespace {

using test_files::read_file;

// The game state a replay starts from.
void prepare_real_game() {
    prepare_fresh_machine(adapter_vga);
    // A real game starts on the frame the title sequence leaves.
    draw_status_frame();
}

struct Keys {
    const char* name;
    int64_t calendar;
    int64_t every_ms;     // one key this often
    int burst;            // keys typed at the same moment
    std::vector<int16_t> cycle;
};

// Plays a real game on the headless host through a recorder, with keys
// scripted at virtual times; returns the recorder's trace.
std::string record_game(const Keys& k, const std::string& path, ReplayFile& recorded, int32_t high_score = 0) {
    tovlak::HeadlessHost host;
    host.set_calendar_seconds(k.calendar);
    size_t n = 0;
    for (int64_t ms = k.every_ms; ms < 20 * 60 * 1000; ms += k.every_ms)
        for (int b = 0; b < k.burst; ++b) host.schedule_key(ms, k.cycle[n++ % k.cycle.size()]);
    host.schedule_key(20 * 60 * 1000, key_escape);
    tovlak::RecordingHost recorder(host, path, "vga");
    tovlak::set_host(&recorder);
    prepare_real_game();
    game.high_score = high_score;
    try {
        recorder.game_started();
        play_game();
        recorder.game_ended();
        // The game-over screen's keys come after the game: never recorded.
        read_key();
    } catch (const tovlak::ProgramExit&) {
    }
    tovlak::set_host(nullptr);
    EXPECT_TRUE(recorder.finished());
    EXPECT_TRUE(recorder.ok()) << recorder.error();
    recorded = recorder.replay();
    return recorder.trace();
}

class RecordTest : public ::testing::TestWithParam<Keys> {};

TEST_P(RecordTest, ReplayOfTheRecordingPrintsTheTraceOfThePlayedGame) {
    const Keys& k = GetParam();
    const test_files::ScratchDir scratch("record");
    const std::string path = scratch / k.name;
    ReplayFile recorded;
    std::string played = record_game(k, path, recorded);
    std::vector<uint8_t> played_picture = framebuffer.pixels;
    ASSERT_NE(played.find("end result"), std::string::npos) << played;

    std::string text = read_file(path);
    ReplayFile parsed;
    std::string error;
    ASSERT_TRUE(parse_replay(text, parsed, error)) << error << "\n" << text;
    EXPECT_EQ(parsed.calendar, k.calendar);
    EXPECT_FALSE(parsed.demo);
    EXPECT_EQ(parsed.adapter, "vga");
    ASSERT_GT(parsed.keys.size(), 10u);

    std::string replayed;
    play_replay(parsed, replayed);
    EXPECT_EQ(replayed, played);
    EXPECT_TRUE(framebuffer.pixels == played_picture) << "the last pictures differ";
}

// The replay shows the high score the recorded game began with, and its
// course is the same as with any other.
TEST(Record, TheReplayShowsTheHighScoreOfTheRecordedGame) {
    const test_files::ScratchDir scratch("record");
    const std::string path = scratch / "high";
    const Keys k{"high", 1766400000, 700, 1, {key_up, key_down, key_down, key_space, key_up}};
    ReplayFile recorded;
    const std::string played = record_game(k, path, recorded, 123456);
    const std::vector<uint8_t> played_picture = framebuffer.pixels;
    const std::string text = read_file(path);
    EXPECT_NE(text.find("\nhigh_score 123456\n"), std::string::npos) << text;
    ReplayFile parsed;
    std::string error;
    ASSERT_TRUE(parse_replay(text, parsed, error)) << error;
    EXPECT_EQ(parsed.high_score, 123456);
    std::string replayed;
    play_replay(parsed, replayed);
    EXPECT_EQ(replayed, played);
    EXPECT_TRUE(framebuffer.pixels == played_picture) << "the last pictures differ";
    EXPECT_NE(text_at(1, 1, 80).find("HIGH Score: 123456"), std::string::npos) << text_at(1, 1, 80);
}

// Named in test names and failures by its name, not its bytes.
void PrintTo(const Keys& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Keys, RecordTest,
    ::testing::Values(
        Keys{"steering", 1766400000, 700, 1, {key_up, key_down, key_down, key_space, key_up}},
        Keys{"every_key", 1766400321, 450, 1,
             {key_up, key_space, key_down, key_R, key_left, key_up, 'x', key_r, key_down, key_pgdn, key_f10}},
        Keys{"bursts", 1766401999, 1300, 3, {key_down, key_down, key_space, key_up, key_left, key_r}},
        Keys{"flood", 1766402047, 3, 1, {key_up, key_down, key_space}}),
    [](const ::testing::TestParamInfo<Keys>& info) { return std::string(info.param.name); });

// The whole program: attract cycle, the game after it, game over. What the
// title pages and their demonstration game leave behind must not make the
// recorded game differ from its replay, which starts from a clean state.
TEST(Record, GameAfterTheAttractCycleReplaysExactly) {
    for (int64_t start_key_ms : {500, 200000}) {   // on the title page; during the demonstration game
        tovlak::HeadlessHost host;
        host.set_calendar_seconds(1766407777);
        host.schedule_key(start_key_ms, key_space);
        for (int64_t ms = start_key_ms + 300, n = 0; ms < start_key_ms + 120000; ms += 370, ++n)
            host.schedule_key(ms, std::vector<int16_t>{key_up, key_space, key_down, key_down, key_left}[n % 5]);
        host.schedule_key(start_key_ms + 900000, key_escape);
        host.end_at_ms(start_key_ms + 1000000);
        const test_files::ScratchDir scratch("record");
        Options options;
        options.record_file = (scratch / "program").string();
        options.scores_path = (scratch / "scores").string();
        std::string played;
        EXPECT_EQ(tovlak::run_program_on(host, options, &played), 0);
        set_score_file_override("");
        ReplayFile parsed;
        std::string error;
        ASSERT_TRUE(parse_replay(read_file(options.record_file), parsed, error))
            << "start key at " << start_key_ms << ": " << error;
        std::string replayed;
        play_replay(parsed, replayed);
        EXPECT_FALSE(played.empty()) << "start key at " << start_key_ms;
        EXPECT_EQ(replayed, played) << "start key at " << start_key_ms;
    }
}

// The attract cycle's demonstration game is not the game asked for.
TEST(Record, DemonstrationGamesAreNotRecorded) {
    tovlak::HeadlessHost host;
    const test_files::ScratchDir scratch("record");
    const std::string path = scratch / "demo";
    tovlak::RecordingHost recorder(host, path, "vga");
    tovlak::set_host(&recorder);
    prepare_real_game();
    host.set_no_more_input(true);
    game.demo_mode = -1;
    game.level = 5;
    try {
        play_game();
    } catch (const tovlak::ProgramExit&) {
    }
    tovlak::set_host(nullptr);
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(recorder.finished());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Games recorded here (every key used, three adapters) replay to their
// checked-in traces; scripts/regen-traces.sh rewrites those for review.
TEST(Record, OwnRecordedGamesReplayToTheirTraces) {
    const std::filesystem::path dir = test_files::source_path("tests/replays");
    int games = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".replay") continue;
        ++games;
        ReplayFile replay;
        std::string error;
        ASSERT_TRUE(parse_replay(read_file(e.path()), replay, error)) << e.path() << ": " << error;
        std::string trace;
        play_replay(replay, trace);
        auto trace_path = e.path();
        trace_path.replace_extension(".trace");
        EXPECT_EQ(trace, read_file(trace_path)) << e.path().filename();
    }
    EXPECT_GE(games, 3);
}

// tovlak --headless --record: the game started from the title page is
// written when it ends, and its replay is that game.
TEST(RecordBinary, RecordsTheNextRealGame) {
    const test_files::ScratchDir scratch("record");
    const std::string keys = scratch / "keys", scores = scratch / "scores", path = scratch / "bin.replay";
    std::string script = "500 Space\n";
    const char* cycle[] = {"Up", "Space", "Down", "Down", "Left", "R"};
    for (int ms = 1500, n = 0; ms < 40000; ms += 650, ++n) script += std::to_string(ms) + " " + cycle[n % 6] + "\n";
    test_files::write_file(keys, script + "40000 Esc\n");
    const std::string command = std::string(TOVLAK_BINARY) + " --headless --calendar 1766405555 --until 60000" +
                                " --scores " + scores + " --keys " + keys + " --record " + path + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string text = read_file(path);
    ReplayFile replay;
    std::string error;
    ASSERT_TRUE(parse_replay(text, replay, error)) << error << "\n" << text;
    EXPECT_FALSE(replay.demo);
    EXPECT_GE(replay.calendar, 1766405555);
    EXPECT_LE(replay.calendar, 1766405555 + 2);
    ASSERT_GT(replay.keys.size(), 10u);
    EXPECT_EQ(replay.keys.back().code, key_escape);
    std::string trace;
    EXPECT_EQ(play_replay(replay, trace), key_escape);
    EXPECT_NE(trace.find("\nend result 27 "), std::string::npos) << trace;
}

TEST(Record, FormatIsWhatTheParserReads) {
    ReplayFile r;
    r.adapter = "cga";
    r.calendar = 1234567;
    r.high_score = 98765;
    r.keys = {{0, 32}, {0, 200}, {17, 27}};
    ReplayFile back;
    std::string error;
    ASSERT_TRUE(parse_replay(tovlak::format_replay(r), back, error)) << error;
    EXPECT_EQ(back.adapter, "cga");
    EXPECT_EQ(back.calendar, 1234567);
    EXPECT_EQ(back.high_score, 98765);
    EXPECT_FALSE(back.demo);
    ASSERT_EQ(back.keys.size(), 3u);
    EXPECT_EQ(back.keys[1].call_index, 0u);
    EXPECT_EQ(back.keys[1].code, 200);
    EXPECT_EQ(back.keys[2].call_index, 17u);
}

}  // namespace

namespace {

// A recording whose file cannot be put in place says why and where the
// game was kept: the whole game stays in the temporary file.
TEST(Record, AFailedRenameKeepsTheGameAndSaysWhere) {
    const test_files::ScratchDir scratch("record");
    const std::filesystem::path path = scratch / "rename-target";
    const std::string temporary = path.string() + ".tmp";
    tovlak::HeadlessHost host;
    {
        tovlak::RecordingHost recorder(host, path.string(), "vga");
        ASSERT_TRUE(recorder.ok()) << recorder.error();
        EXPECT_TRUE(std::filesystem::exists(temporary));
        // Between the start and the end of the game a folder takes the name.
        std::filesystem::create_directories(path / "inside");
        recorder.game_started();
        recorder.game_ended();
        EXPECT_TRUE(recorder.finished());
        EXPECT_FALSE(recorder.ok());
        EXPECT_NE(recorder.error().find("cannot rename"), std::string::npos) << recorder.error();
        EXPECT_NE(recorder.error().find("the game is kept in " + temporary), std::string::npos) << recorder.error();
    }
    ReplayFile kept;
    std::string error;
    EXPECT_TRUE(parse_replay(read_file(temporary), kept, error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
}

// A recorder that never saw a game removes its temporary file.
TEST(Record, NoGameNoFile) {
    const test_files::ScratchDir scratch("record");
    const std::string path = scratch / "no-game";
    tovlak::HeadlessHost host;
    {
        tovlak::RecordingHost recorder(host, path, "vga");
        ASSERT_TRUE(recorder.ok());
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
