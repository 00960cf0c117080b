#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/options.h"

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
        {{"--volume", "loud"}, "needs a number"},
        {{"--volume"}, "needs a value"},
        {{"--speed", "warp"}, "period or instant"},
        {{"--adapter", "vesa"}, "unknown adapter"},
        {{"--shot", "12"}, "MS:FILE.png"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}
