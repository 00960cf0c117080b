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
    args.insert(args.begin(), "tovlak");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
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

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
    struct Case { std::vector<std::string> args; const char* says; };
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
    ASSERT_GE(out.size(), head.size() + tail.size());
    ASSERT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    const std::string commit = out.substr(head.size(), out.size() - head.size() - tail.size());
    ASSERT_TRUE(commit == "unknown" ||
                (commit.size() >= 7 && commit.size() <= 40 && commit.find_first_not_of("0123456789abcdef") == std::string::npos))
        << out;
    const std::string git = "git -C '" + std::string(TOVLAK_SOURCE_DIR) + "' ";
    if (output_of(git + "rev-parse --is-inside-work-tree 2>/dev/null") != "true\n") return;
    EXPECT_NE(commit, "unknown");
    EXPECT_EQ(std::system((git + "merge-base --is-ancestor " + commit + " HEAD 2>/dev/null").c_str()), 0)
        << commit << " is not a commit of this checkout";
}
