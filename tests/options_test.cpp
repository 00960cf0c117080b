/*
 * Checks how command-line arguments become an Options value, and what the built program says about
 * its version. The in-process tests pass made-up argument lists through parse() to parse_options,
 * then read the Options fields, or the error text where a list is refused. Each list gets a fresh
 * Options, so nothing carries over from an earlier parse. The version test instead runs the built
 * binary and holds its output against git's view of the source tree.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "program/options.h"
#include "test_files.h"

using test_files::output_of;

namespace {
bool parse(std::vector<std::string> args, Options& o, std::string& error) {
    // The program name goes in before any pointer is taken: inserting later could move the strings
    // and leave argv dangling.
    args.insert(args.begin(), "tovlak");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The pointers lead into this function's own copy of args, which dies on return, so whatever
    // must outlive the call has to be copied out of argv.
    return parse_options(static_cast<int>(argv.size()), argv.data(), o, error);
}
}  // namespace

TEST(Options, NoOptionsMeansTheGameAsWritten) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.adapter, "vga");
    EXPECT_EQ(o.speed, "");
    // -1 lies outside the 0 to 100 that --volume accepts, so it can't be confused with a volume
    // asked for, 0 included.
    EXPECT_EQ(o.volume, -1);
    EXPECT_FALSE(o.fullscreen || o.window || o.no_focus_pause);
}

TEST(Options, WindowOptions) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"--fullscreen", "--volume", "0", "--speed", "instant", "--no-focus-pause", "--adapter", "cga"},
                      o, error))
        << error;
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.volume, 0);
    EXPECT_EQ(o.speed, "instant");
    EXPECT_TRUE(o.no_focus_pause);
    EXPECT_EQ(adapter_code(o.adapter), 2);
    Options w;
    ASSERT_TRUE(parse({"--window", "--volume", "100", "--speed", "period"}, w, error));
    EXPECT_TRUE(w.window);
    EXPECT_EQ(w.volume, 100);
}

// Every option that takes a value takes it after '=' as well.
TEST(Options, ValuesMayFollowAnEqualsSign) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"--adapter=cga", "--volume=0", "--speed=instant", "--scores=/s/T.SCR", "--shell=zsh",
                       "--headless", "--calendar=77", "--keys=k", "--until=5000", "--shot=10:a=b.png",
                       "--replay=r", "--record=w", "--timedemo=t"},
                      o, error))
        << error;
    EXPECT_EQ(o.adapter, "cga");
    EXPECT_EQ(o.volume, 0);
    EXPECT_EQ(o.speed, "instant");
    EXPECT_EQ(o.scores_path, "/s/T.SCR");
    EXPECT_EQ(o.shell_path, "zsh");
    EXPECT_TRUE(o.calendar_set);
    EXPECT_EQ(o.calendar, 77);
    EXPECT_EQ(o.keys_file, "k");
    EXPECT_EQ(o.until_ms, 5000);
    ASSERT_EQ(o.shots.size(), 1u);
    EXPECT_EQ(o.shots[0].at_ms, 10);
    EXPECT_EQ(o.shots[0].path, "a=b.png");   // only the first '=' parts name and value
    EXPECT_EQ(o.replay_file, "r");
    EXPECT_EQ(o.record_file, "w");
    EXPECT_EQ(o.timedemo_file, "t");
    // An empty value is a value.
    Options e;
    // The bare "--scores=" must not swallow --headless as its value. --until gives the headless
    // run an end, without which the list would be refused.
    ASSERT_TRUE(parse({"--scores=", "--headless", "--until", "1"}, e, error)) << error;
    EXPECT_EQ(e.scores_path, "");
}

// The largest numbers each option can hold are accepted, one more is not.
TEST(Options, NumbersAtTheEdgesOfTheirRanges) {
    struct Case { std::vector<std::string> args; bool ok; };
    // 9223372036854775 is the largest count of milliseconds whose thousandfold, in microseconds,
    // fits a signed 64-bit integer; one more overflows. The calendar limit is 9223372036854 below
    // the largest such integer, which is the number of whole seconds that many microseconds can
    // hold. 18446744073709551716 is 2^64 + 100: cut to 64 bits it would pass as volume 100.
    const Case cases[] = {
        {{"--until", "0"}, true},
        {{"--until", "9223372036854775"}, true},
        {{"--until", "9223372036854776"}, false},
        {{"--until", "-1"}, false},
        {{"--until", "+5"}, false},
        {{"--until", "5ms"}, false},
        {{"--until", "99999999999999999999999"}, false},
        {{"--calendar", "9223362813482738953", "--until", "1"}, true},
        {{"--calendar", "9223362813482738954", "--until", "1"}, false},
        {{"--shot", "9223372036854775:x.png", "--until", "9223372036854775"}, true},
        {{"--shot", "9223372036854776:x.png", "--until", "1"}, false},
        {{"--shot", "-1:x.png", "--until", "1"}, false},
        {{"--volume", "100", "--until", "1"}, true},
        {{"--volume", "18446744073709551716", "--until", "1"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Headless runs need something to end them, so cases about other options carry their own
        // --until; otherwise they would be refused for the wrong reason.
        args.insert(args.begin(), "--headless");
        Options o;
        std::string error;
        // The message prints two arguments, so a case needs at least that many.
        EXPECT_EQ(parse(args, o, error), c.ok) << c.args[0] << " " << c.args[1] << ": " << error;
    }
}

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
    struct Case { std::vector<std::string> args; const char* says; };
    // The text is a fragment of the expected message, so it also tells similar refusals apart:
    // "--volume" at the end lacks a value, while "--volume=" has an empty one that fails the range
    // check.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--volume", "101"}, "0 to 100"},
        {{"--volume", "-1"}, "0 to 100"},
        {{"--volume", "loud"}, "0 to 100, not 'loud'"},
        {{"--volume"}, "needs a value"},
        {{"--speed", "warp"}, "period or instant"},
        {{"--adapter", "vesa"}, "unknown adapter"},
        {{"--shot", "12"}, "MS:FILE.png"},
        {{"--record"}, "needs a value"},
        {{"--timedemo"}, "needs a value"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
        {{"--volume="}, "0 to 100, not ''"},
        {{"--headless"}, "nothing would end the run"},
        {{"--headless", "--adapter", "cga"}, "nothing would end the run"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(Options, ReplayRecordAndTimedemoTakeTheirFiles) {
    Options o;
    std::string error;
    // The three files may be given together, in this order, without one excluding another.
    ASSERT_TRUE(parse({"--record", "next.replay", "--timedemo", "game.replay", "--replay", "old.replay", "--trace"}, o,
                      error))
        << error;
    EXPECT_EQ(o.record_file, "next.replay");
    EXPECT_EQ(o.timedemo_file, "game.replay");
    EXPECT_EQ(o.replay_file, "old.replay");
    EXPECT_TRUE(o.trace);
    const std::string usage = usage_text();
    for (const char* line : {"--record FILE", "--timedemo FILE", "--replay FILE"})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
}

// The commit named is the build's: in a checkout, one that HEAD descends from
// (others may have committed since the build).
TEST(OptionsBinary, VersionNamesTheReleaseAndTheCommit) {
    const std::string out = output_of(std::string(TOVLAK_BINARY) + " --version");
    const std::string head = "TOVLAK v1.01 (commit ", tail = ")\n";
    ASSERT_EQ(out.rfind(head, 0), 0u) << out;
    // Keeps the subtraction below from wrapping when the output is too short to hold both ends.
    // With a 7-digit commit the output is 30 characters: 30 - 21 - 2 leaves 7.
    ASSERT_GE(out.size(), head.size() + tail.size());
    ASSERT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    const std::string commit = out.substr(head.size(), out.size() - head.size() - tail.size());
    ASSERT_TRUE(commit == "unknown" ||
                (commit.size() >= 7 && commit.size() <= 40 && commit.find_first_not_of("0123456789abcdef") == std::string::npos))
        << out;
    const std::string git = "git -C '" + std::string(TOVLAK_SOURCE_DIR) + "' ";
    // Outside a work tree, or without git, there is no history to compare with, and the test ends
    // here having checked only the form.
    if (output_of(git + "rev-parse --is-inside-work-tree 2>/dev/null") != "true\n") return;
    EXPECT_NE(commit, "unknown");
    // git exits with 0 when the commit is HEAD itself or an ancestor of it, and with another
    // status when it is unrelated or not found.
    EXPECT_EQ(std::system((git + "merge-base --is-ancestor " + commit + " HEAD 2>/dev/null").c_str()), 0)
        << commit << " is not a commit of this checkout";
}
