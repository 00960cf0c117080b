/*
 * Checks replay files from text to trace. Texts are parsed into a ReplayFile, with the exact error
 * wording for malformed ones, and parsed replays are played on a headless host so that their
 * traces can be compared with checked-in ones, with a second play, or with what the program's
 * binary prints. replay_trace joins the two halves and gives the in-process result that the
 * binary's output is held against. reference_replays supplies the recorded games, and the tests
 * that use it first assert that it found some. The later tests cover a real host under the replay,
 * the timing figures, a window under Xvfb and the picture at the start.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/constants.h"
#include "hosts/headless/headless_host.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "screen_text.h"
#include "test_files.h"
#include "watchdog.h"

namespace {
// Until every action piece is in, the traces are compared only up to the
// line before the first `action` line; set to true to compare them whole.
constexpr bool compare_whole_traces = true;

const std::filesystem::path replay_dir = test_files::source_path("tests/replays/reference");

using test_files::lines_of;
using test_files::read_file;

// Cuts the list just before its first line that starts with "action ", so that line goes too. A
// list without such a line comes back whole. The lines are taken by value, so the caller's list
// stays as it was.
std::vector<std::string> up_to_first_action(std::vector<std::string> lines) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("action ", 0) == 0) {
            lines.resize(i);
            break;
        }
    return lines;
}

// The replays directly in replay_dir, sorted by path. A missing folder gives an empty list instead
// of an exception from the directory iterator; the callers' ASSERT_FALSE on an empty list turns
// that into a test failure.
std::vector<std::filesystem::path> reference_replays() {
    std::vector<std::filesystem::path> found;
    if (!std::filesystem::is_directory(replay_dir)) return found;
    for (const auto& e : std::filesystem::directory_iterator(replay_dir))
        if (e.path().extension() == ".replay") found.push_back(e.path());
    // A directory iterator promises no order. Without the sort, the tests that take front() or
    // back() could play a different replay on another file system.
    std::sort(found.begin(), found.end());
    return found;
}

// Parses and plays a replay in this process and returns its trace. The parse is checked with
// EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a function
// that returns a string. After a parse error the play still goes ahead, with whatever the parser
// left in the replay.
std::string replay_trace(const std::string& replay_text) {
    ReplayFile replay;
    std::string error;
    EXPECT_TRUE(parse_replay(replay_text, replay, error)) << error;
    std::string trace;
    play_replay(replay, trace);
    return trace;
}
}  // namespace

TEST(Replay, ReferenceReplaysTraceAsRecorded) {
    auto replays = reference_replays();
    ASSERT_FALSE(replays.empty()) << "no replays in " << replay_dir;
    for (const auto& path : replays) {
        SCOPED_TRACE(path.filename().string());
        // The expected trace lies beside the replay under the same name, with .trace for .replay.
        // replace_extension changes the path it is called on, hence the copy of the const loop
        // variable.
        auto expected = lines_of(read_file(std::filesystem::path(path).replace_extension(".trace")));
        auto actual = lines_of(replay_trace(read_file(path)));
        if (!compare_whole_traces) {
            expected = up_to_first_action(expected);
            // Only shortens: a trace that ends too early keeps its smaller size and fails the size
            // check below.
            actual.resize(std::min(actual.size(), expected.size()));
        }
        // Must come before the loop, which indexes both lists by the size of the expected one.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
}

// Both plays run in one process, so anything the first leaves in global state that alters the
// second shows up here.
TEST(Replay, SameReplayGivesTheSameTraceTwice) {
    auto replays = reference_replays();
    ASSERT_FALSE(replays.empty());
    std::string text = read_file(replays.front());
    EXPECT_EQ(replay_trace(text), replay_trace(text));
}

TEST(ReplayFile, ParsesEveryKindOfLine) {
    ReplayFile r;
    std::string error;
    // Two keys may share a call number, as the two at call 3 do, and they keep their order in the
    // file. The adapter line also carries a comment after its value.
    ASSERT_TRUE(parse_replay("# a comment\n\ntovlak-replay 1\nadapter cga   # two colours\n"
                             "calendar 1766400000\nmode demo\nhigh_score 123456\nkey 3 200\nkey 3 32\nkey 9 27\n",
                             r, error))
        << error;
    EXPECT_EQ(r.adapter, "cga");
    EXPECT_EQ(r.calendar, 1766400000);
    EXPECT_TRUE(r.demo);
    EXPECT_EQ(r.high_score, 123456);
    ASSERT_EQ(r.keys.size(), 3u);
    EXPECT_EQ(r.keys[1].call_index, 3u);
    EXPECT_EQ(r.keys[1].code, 32);
    EXPECT_EQ(r.keys[2].code, 27);
}

// Replays recorded before the high score was kept have no line for it.
TEST(ReplayFile, WithoutAHighScoreLineTheHighScoreIsZero) {
    ReplayFile r;
    std::string error;
    ASSERT_TRUE(parse_replay("tovlak-replay 1\nadapter vga\ncalendar 5\nmode game\nkey 3 27\n", r, error)) << error;
    EXPECT_EQ(r.high_score, 0);
}

// Words are split at the C locale's white space (a carriage return inside a
// line too), a '#' starts a comment wherever it stands, and the last line
// needs no line end.
TEST(ReplayFile, ReadsWhiteSpaceCommentsAndLineEndsOfEveryKind) {
    using namespace std::string_literals;
    ReplayFile r;
    std::string error;
    // The escapes sit tight against the words: "\vega" is a vertical tab and then "ega", and
    // "\f007" is a form feed and then 007, which reads as 7. The s suffix makes a std::string of
    // the full length; a plain literal would end at the \0 in the comment line. The last call
    // number is 2^64 - 1, the largest that fits.
    ASSERT_TRUE(parse_replay("\r\n  tovlak-replay\t1 \r\n#\nadapter\vega#cga\ncalendar\f007\r\nmode demo\n"
                             "# \0 \xff bytes in a comment\nkey 0 1\r\nkey\r4\r\r255\n\nkey 18446744073709551615 97"s,
                             r, error))
        << error;
    EXPECT_EQ(r.adapter, "ega");
    EXPECT_EQ(r.calendar, 7);
    EXPECT_TRUE(r.demo);
    ASSERT_EQ(r.keys.size(), 3u);
    EXPECT_EQ(r.keys[0].call_index, 0u);
    EXPECT_EQ(r.keys[0].code, 1);
    EXPECT_EQ(r.keys[1].call_index, 4u);
    EXPECT_EQ(r.keys[1].code, 255);
    EXPECT_EQ(r.keys[2].call_index, UINT64_MAX);
    EXPECT_EQ(r.keys[2].code, 97);
}

TEST(ReplayFile, MalformedFilesSayWhichLineAndWhy) {
    using namespace std::string_literals;
    const std::string head = "tovlak-replay 1\nadapter vga\ncalendar 5\nmode game\n";
    struct Case { std::string text; std::string error; };
    // Each text has the one message it must give. Several numbers are one past a type's limit:
    // 9223372036854775808 is 2^63, 18446744073709551616 is 2^64 and 2147483648 is 2^31. A repeated
    // line is reported before its value is looked at, so "mode play" after head is a second
    // 'mode'. A key code of -5 is read as a number and fails on its range, whereas +2 is not
    // accepted as a number. End-of-file messages count blank and comment lines, and a last line
    // without a line end.
    const Case cases[] = {
        {"tovlak-replay 2\n", "line 1: unsupported replay version '2'"},
        {"tovlak-replay 01\n", "line 1: unsupported replay version '01'"},
        {"adapter vga\n", "line 1: expected 'tovlak-replay 1'"},
        {"tovlak-replay 1 1\n", "line 1: expected 'tovlak-replay 1'"},
        {"tovlak-replay#1\n", "line 1: expected 'tovlak-replay 1'"},
        {"tovlak-replay\v1\fadapter\n", "line 1: expected 'tovlak-replay 1'"},
        {"tovlak-replay 1\nadapter hercules\n", "line 2: expected 'adapter vga', 'adapter ega' or 'adapter cga'"},
        {"tovlak-replay 1\nadapter VGA\n", "line 2: expected 'adapter vga', 'adapter ega' or 'adapter cga'"},
        {"tovlak-replay 1\nadapter vga\ncalendar soon\n", "line 3: expected 'calendar SECONDS'"},
        {"tovlak-replay 1\nadapter vga\ncalendar -5\nmode game\n", "line 3: expected 'calendar SECONDS'"},
        {"tovlak-replay 1\nadapter vga\ncalendar 9223372036854775808\n", "line 3: expected 'calendar SECONDS'"},
        {head + "mode play\n", "line 5: second 'mode' line"},
        {"tovlak-replay 1\nadapter vga\ncalendar 5\nmode game#\nmode demo\n", "line 5: second 'mode' line"},
        {head + "key 10 200\nkey 9 200\n", "line 6: key call 9 comes before the previous key's call"},
        {head + "key 7 9\nkey 1\r\r2\n", "line 6: key call 1 comes before the previous key's call"},
        {head + "key 10\n", "line 5: expected 'key CALL CODE'"},
        {head + "key 1 2 3\n", "line 5: expected 'key CALL CODE'"},
        {head + "key -1 200\n", "line 5: expected 'key CALL CODE'"},
        {head + "key +1 2\n", "line 5: expected 'key CALL CODE'"},
        {head + "key 1 +2\n", "line 5: expected 'key CALL CODE'"},
        {head + "key 1 0x1f\n", "line 5: expected 'key CALL CODE'"},
        {head + "key 18446744073709551616 2\n", "line 5: expected 'key CALL CODE'"},
        {head + "key 7 9\nkey 6\x80 2\n", "line 6: expected 'key CALL CODE'"},
        {head + "key 10 0\n", "line 5: key code 0 is outside 1 to 255"},
        {head + "key 10 256\n", "line 5: key code 256 is outside 1 to 255"},
        {head + "key 1 -5\n", "line 5: key code -5 is outside 1 to 255"},
        {head + "jump 3\n", "line 5: unknown line 'jump'"},
        {head + "tovlak-replay 1\n", "line 5: unknown line 'tovlak-replay'"},
        {"tovlak-replay 1\n\0adapter vga\n"s, "line 2: unknown line '\\x00adapter'"},
        {"tovlak-replay 1\n\x01\x7f\\\n", "line 2: unknown line '\\x01\\x7f\\\\'"},
        {head + "adapter ega\n", "line 5: second 'adapter' line"},
        {head + "high_score -1\n", "line 5: expected 'high_score POINTS'"},
        {head + "high_score 2147483648\n", "line 5: expected 'high_score POINTS'"},
        {head + "high_score lots\n", "line 5: expected 'high_score POINTS'"},
        {head + "high_score 5\nhigh_score 6\n", "line 6: second 'high_score' line"},
        {"", "end of file after line 0: missing 'tovlak-replay 1'"},
        {"\n\n# nothing\n", "end of file after line 3: missing 'tovlak-replay 1'"},
        {"tovlak-replay 1", "end of file after line 1: missing an 'adapter' line"},
        {"tovlak-replay 1 # the version\n\n\n", "end of file after line 3: missing an 'adapter' line"},
        {"tovlak-replay 1\nadapter vga\ncalendar 5\n", "end of file after line 3: missing a 'mode' line"},
        {"tovlak-replay 1\r\nadapter vga\r\ncalendar 5\r\n", "end of file after line 3: missing a 'mode' line"},
    };
    for (const Case& c : cases) {
        ReplayFile r;
        std::string error;
        EXPECT_FALSE(parse_replay(c.text, r, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ReplayBinary, MalformedFileExitsWithStatusTwo) {
    const test_files::ScratchDir scratch("replay");
    const auto path = scratch / "bad.replay";
    test_files::write_file(path, "tovlak-replay 1\nadapter vga\ncalendar x\n");
    // The first two lines of the file are valid, so it is the calendar line that is refused. The
    // message on stderr is thrown away; only the exit status counts here.
    EXPECT_EQ(test_files::run_command(std::string(TOVLAK_BINARY) + " --replay " + path.string() +
                                      " --headless --trace 2>/dev/null")
                  .status,
              2);
}

TEST(ReplayBinary, PrintsTheTraceOfAReplay) {
    auto replays = reference_replays();
    ASSERT_FALSE(replays.empty());
    const auto& path = replays.front();
    const auto run = test_files::run_command(std::string(TOVLAK_BINARY) + " --replay " + path.string() + " --headless --trace");
    EXPECT_EQ(run.status, 0);
    // Equality also means that the binary prints nothing but the trace on its standard output.
    EXPECT_EQ(run.output, replay_trace(read_file(path)));
}

// The replay host answers from the replay alone: keys the real host has are
// not the game's, but its break still ends the game.
TEST(ReplayHost, IgnoresTheRealKeyboardButNotItsBreak) {
    auto replays = reference_replays();
    ASSERT_FALSE(replays.empty());
    ReplayFile replay;
    std::string error;
    ASSERT_TRUE(parse_replay(read_file(replays.back()), replay, error)) << error;
    std::string expected;
    // The undisturbed play is the yardstick for both hosts below. It must not itself end as
    // interrupted, or the later comparisons would show nothing.
    ASSERT_NE(play_replay(replay, expected), replay_interrupted);

    tovlak::HeadlessHost typing;
    for (int64_t ms = 100; ms < 600000; ms += 90) typing.schedule_key(ms, ms % 270 ? key_up : key_escape);
    std::string trace;
    EXPECT_NE(play_replay_on(typing, replay, trace), replay_interrupted);
    EXPECT_EQ(trace, expected);

    tovlak::HeadlessHost breaking;
    // The break comes at 3000 ms on the host's clock, before the replay has run its course, so the
    // trace has to be shorter than the full one.
    breaking.end_at_ms(3000);
    trace.clear();
    EXPECT_EQ(play_replay_on(breaking, replay, trace), replay_interrupted);
    EXPECT_LT(trace.size(), expected.size());
}

TEST(ReplayBinary, TimedemoPrintsOneLineOfFigures) {
    auto replays = reference_replays();
    ASSERT_FALSE(replays.empty());
    const auto run = test_files::run_command(std::string(TOVLAK_BINARY) + " --timedemo " + replays.front().string());
    EXPECT_EQ(run.status, 0);
    const std::string& out = run.output;
    unsigned long long ticks = 0, pieces = 0, action_pieces = 0;
    double real_ms = -1, per_second = -1;
    char end = 0;
    // The closing %c takes the character right after the last number, since %c skips no white
    // space. All six conversions must succeed, and that character must be the line end.
    ASSERT_EQ(std::sscanf(out.c_str(), "ticks %llu pieces %llu action_pieces %llu real_ms %lf ticks_per_second %lf%c",
                          &ticks, &pieces, &action_pieces, &real_ms, &per_second, &end),
              6)
        << out;
    EXPECT_EQ(end, '\n');
    // The first line end is also the last character, so no second line follows.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
    EXPECT_GT(pieces, 0u);
    EXPECT_GT(ticks, pieces);
    EXPECT_GE(real_ms, 0);
    EXPECT_GT(per_second, 0);
}

// Without --headless the replay plays in a real window (under Xvfb) at its
// own pace, prints the same trace and ends by itself.
TEST(ReplayBinary, PlaysInTheWindowAndEndsByItself) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        TOVLAK_MISSING_TOOL("Xvfb is not installed (scripts/install-deps.sh test)");
    // Xvfb picks a free display itself and writes its number, followed by a line end, to the
    // descriptor given with -displayfd. This pipe brings the number back to the test.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::string xvfb_path = test_files::output_of("command -v Xvfb");
    while (!xvfb_path.empty() && xvfb_path.back() == '\n') xvfb_path.pop_back();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // Ended with the test, however the test ends.
    const pid_t xvfb = watchdog::start_child(
        {xvfb_path, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, env, fds[1]);
    ASSERT_GT(xvfb, 0);
    // The test must give up its own write end. While it stayed open, the read loop below would
    // never see end of file and would hang if Xvfb died without writing a number.
    close(fds[1]);
    std::string display;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
    close(fds[0]);

    // A short game: a few keys, then Escape.
    const test_files::ScratchDir scratch("window-replay");
    const auto& dir = scratch.path();
    // The last key, code 27, is Escape and ends the game, which is why the trace must hold "end
    // result 27".
    const std::string replay_text =
        "tovlak-replay 1\nadapter vga\ncalendar 1766400077\nmode game\nkey 2 200\nkey 4 32\nkey 9 27\n";
    test_files::write_file(dir / "short.replay", replay_text);
    // Starts at -1 so that a run that never took place cannot pass for exit status 0.
    test_files::CommandResult run{-1, {}};
    // A missing display is only skipped here and asserted after Xvfb has been stopped and waited
    // for, because a failed ASSERT leaves the test at once. The scratch folder serves as home and
    // configuration folder, which keeps the user's own settings out, the dummy driver needs no
    // sound device, and timeout ends a program that hangs after 60 seconds.
    if (!display.empty())
        run = test_files::run_command("DISPLAY=:" + display + " SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" +
                                      dir.string() + " HOME=" + dir.string() + " timeout 60 " + TOVLAK_BINARY +
                                      " --replay " + (dir / "short.replay").string() +
                                      " --speed instant --no-focus-pause --trace");
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    EXPECT_EQ(run.status, 0);
    const std::string& out = run.output;
    EXPECT_EQ(out, replay_trace(replay_text));
    EXPECT_NE(out.find("end result 27"), std::string::npos) << out;
}

// A replay shows the screen the game showed: from its first tick the status
// frame and its labels are there, as the title sequence left them.
TEST(Replay, StartsOnTheStatusFrame) {
    for (const char* name : {"demo_900", "smart_77_001", "demo_904"}) {
        SCOPED_TRACE(name);
        ReplayFile replay;
        std::string error;
        ASSERT_TRUE(parse_replay(read_file(replay_dir / (std::string(name) + ".replay")), replay, error)) << error;
        tovlak::HeadlessHost host;
        std::string labels, bottom;
        // Copies the labels off the screen at call 0 and ignores later calls, by which time the
        // game may have drawn more. The last argument of text_at is a length: 11 for "HIGH
        // Score:", and 18 for "column(s) to fill " with its closing space. If the hook never ran,
        // both strings would stay empty and the comparisons would fail.
        host.before_key_waiting = [&](uint64_t call) {
            if (call != 0) return;
            labels = text_at(1, 20, 11) + "|" + text_at(1, 42, 6) + "|" + text_at(1, 58, 6) + "|" + text_at(1, 70, 5);
            bottom = text_at(24, 15, 18);
        };
        std::string trace;
        play_replay_on(host, replay, trace);
        EXPECT_EQ(labels, "HIGH Score:|Score:|Level:|Tovs:");
        EXPECT_EQ(bottom, "column(s) to fill ");
    }
}
