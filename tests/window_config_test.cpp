#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/screenshot_path.h"
#include "host/window_config.h"
#include "test_files.h"

using namespace tovlak;

TEST(WindowConfig, ParsesKnownKeysAndIgnoresTheRest) {
    struct Case { const char* text; bool fullscreen; int volume; };
    const Case cases[] = {
        {"", false, 50},
        {"fullscreen = yes\nvolume = 20\n", true, 20},
        {"  fullscreen=on \r\nvolume=0\r\n", true, 0},
        {"# fullscreen = yes\ncolour = green\nvolume = 100", false, 100},
        {"volume = 101\nvolume = -3\nvolume = 7x\nfullscreen = maybe\n", false, 50},
        {"garbage without equals\n\x01\xff=\xfe\nvolume = 30", false, 30},
        {"fullscreen = true\nfullscreen = 0", false, 50},
    };
    for (const auto& c : cases) {
        WindowConfig config;
        parse_window_config(c.text, config);
        EXPECT_EQ(config.fullscreen, c.fullscreen) << c.text;
        EXPECT_EQ(config.volume, c.volume) << c.text;
    }
}

TEST(WindowConfig, SavedConfigLoadsBackAndABadPathGivesDefaults) {
    namespace fs = std::filesystem;
    const test_files::ScratchDir scratch("config");
    std::string path = (scratch / "tovlak" / "tovlak.conf").string();
    EXPECT_EQ(load_window_config(path), WindowConfig{}) << "no file yet";
    WindowConfig saved{true, 35, "key_slam = A\n"};
    ASSERT_TRUE(save_window_config(path, saved));
    EXPECT_EQ(load_window_config(path), saved);
    EXPECT_FALSE(fs::exists(path + ".new"));
    EXPECT_EQ(load_window_config(""), WindowConfig{});
    EXPECT_FALSE(save_window_config("/proc/no/such/dir/tovlak.conf", saved));
}

TEST(WindowConfig, PathFollowsXdgConfigHomeThenHome) {
    std::string old_xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    EXPECT_EQ(window_config_path(), "/x/cfg/tovlak/tovlak.conf");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(window_config_path(), "/home/p/.config/tovlak/tovlak.conf");
    // Relative values would name a file in whatever the current folder is.
    setenv("XDG_CONFIG_HOME", "cfg", 1);
    EXPECT_EQ(window_config_path(), "/home/p/.config/tovlak/tovlak.conf");
    setenv("HOME", "home/p", 1);
    EXPECT_EQ(window_config_path(), "");
    if (old_xdg.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
    setenv("HOME", old_home.c_str(), 1);
}

TEST(ScreenshotPath, TimestampedAndNeverOverwrites) {
    namespace fs = std::filesystem;
    const test_files::ScratchDir scratch("shots");
    const fs::path& dir = scratch.path();
    std::time_t when = 1766400000;
    std::string first = screenshot_path(dir.string(), when);
    EXPECT_EQ(fs::path(first).parent_path(), dir);
    EXPECT_EQ(fs::path(first).extension(), ".png");
    EXPECT_EQ(fs::path(first).filename().string().rfind("tovlak-2025", 0), 0u) << first;
    test_files::write_file(first, "taken");
    std::string second = screenshot_path(dir.string(), when);
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(second));
}
