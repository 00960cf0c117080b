/*
 * Checks how the settings text is parsed, saved and located, and how screenshot files are named,
 * first by calling the functions directly and at the end by running the built program. The problem
 * messages are compared word for word, so a change of wording fails here. Tests that write files
 * do so in a ScratchDir, while the path test changes the process's own environment and restores it
 * in its last lines. The last test takes one settings file all the way round: read, complained
 * about on stderr and saved again.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/screenshot_path.h"
#include "program/window_config.h"
#include "test_files.h"

using namespace tovlak;

// Every line the program cannot use is one problem, in the form a bad key
// line has, and changes nothing; comments, key lines and good settings are
// no problem.
TEST(WindowConfig, ParsesKnownKeysAndReportsEveryLineItCannotUse) {
    struct Case {
        const char* text;
        bool fullscreen;
        int volume;
        std::vector<std::string> problems;
    };
    // The list of names is part of the message, so a new setting changes this string and the copy
    // of it spelt out in the last test.
    const std::string no_setting = "no setting of that name (fullscreen, volume, board, board_name, board_ca_file, key_...)";
    // The first row pins the defaults, no and 50, that the other rows build on. Volumes 0 and 100
    // are accepted while 101 and -3 are refused, and a last line without a newline still counts.
    // Control and non-ASCII bytes come back in the message as visible \x escapes.
    const Case cases[] = {
        {"", false, 50, {}},
        {"fullscreen = yes\nvolume = 20\n", true, 20, {}},
        {"  fullscreen=on \r\nvolume=0\r\n", true, 0, {}},
        {"# fullscreen = yes\nkey_slam = A\nvolume = 100", false, 100, {}},
        {"fullscreen = maybe\n", false, 50,
         {"tovlak.conf: \"fullscreen = maybe\": expected yes or no; fullscreen stays no"}},
        {"fullscreen = yes\nfullscreen = maybe\n", true, 50,
         {"tovlak.conf: \"fullscreen = maybe\": expected yes or no; fullscreen stays yes"}},
        {"volume = 101\nvolume = -3\nvolume = 7x\n", false, 50,
         {"tovlak.conf: \"volume = 101\": expected a volume of 0 to 100; volume stays 50",
          "tovlak.conf: \"volume = -3\": expected a volume of 0 to 100; volume stays 50",
          "tovlak.conf: \"volume = 7x\": expected a volume of 0 to 100; volume stays 50"}},
        {"colour = green\nfulscreen = yes\n", false, 50,
         {"tovlak.conf: \"colour = green\": " + no_setting, "tovlak.conf: \"fulscreen = yes\": " + no_setting}},
        {"garbage without equals\n\x01\xff=\xfe\x1b]0;x\x07\nvolume = 30", false, 30,
         {"tovlak.conf: \"garbage without equals\": not a 'name = value' line",
          "tovlak.conf: \"\\x01\\xff=\\xfe\\x1b]0;x\\x07\": " + no_setting}},
        {"fullscreen = true\nfullscreen = 0", false, 50, {}},
    };
    for (const auto& c : cases) {
        // A fresh config for each row, because a refused line leaves the value before it: after
        // "fullscreen = yes", the line "fullscreen = maybe" reports "stays yes".
        WindowConfig config;
        std::vector<std::string> problems;
        parse_window_config(c.text, config, &problems);
        EXPECT_EQ(config.fullscreen, c.fullscreen) << c.text;
        EXPECT_EQ(config.volume, c.volume) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

TEST(WindowConfig, SavedConfigLoadsBackAndABadPathGivesDefaults) {
    namespace fs = std::filesystem;
    const test_files::ScratchDir scratch("config");
    std::string path = (scratch / "tovlak" / "tovlak.conf").string();
    EXPECT_EQ(load_window_config(path), WindowConfig{}) << "no file yet";
    WindowConfig saved;
    // Both values differ from the defaults, so a load that quietly fell back to them would fail
    // the comparison.
    saved.fullscreen = true;
    saved.volume = 35;
    saved.kept_lines = "key_slam = A\n";
    ASSERT_TRUE(save_window_config(path, saved));
    EXPECT_EQ(load_window_config(path), saved);
    EXPECT_FALSE(fs::exists(path + ".new"));
    EXPECT_EQ(load_window_config(""), WindowConfig{});
    // Folders cannot be created under /proc even by root, so this save fails whoever runs the
    // test.
    EXPECT_FALSE(save_window_config("/proc/no/such/dir/tovlak.conf", saved));
}

TEST(WindowConfig, PathFollowsXdgConfigHomeThenHome) {
    // Copied into strings, since a later setenv may invalidate what getenv returned.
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
    // Without a usable HOME, the home the password database gives.
    const std::string own_home = getpwuid(getuid())->pw_dir;
    // XDG_CONFIG_HOME is still the relative "cfg" here, so neither variable is usable in these
    // rounds; the null entry stands for an unset HOME.
    for (const char* home : {"home/p", "", static_cast<const char*>(nullptr)}) {
        if (home) setenv("HOME", home, 1);
        else unsetenv("HOME");
        EXPECT_EQ(window_config_path(), own_home + "/.config/tovlak/tovlak.conf") << (home ? home : "(unset)");
    }
    if (old_xdg.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
    setenv("HOME", old_home.c_str(), 1);
}

TEST(ScreenshotPath, TimestampedAndNeverOverwrites) {
    namespace fs = std::filesystem;
    const test_files::ScratchDir scratch("shots");
    const fs::path& dir = scratch.path();
    // This time lies more than a week inside 2025, so the name has the same year in every time
    // zone.
    std::time_t when = 1766400000;
    std::string first = screenshot_path(dir.string(), when);
    EXPECT_EQ(fs::path(first).parent_path(), dir);
    EXPECT_EQ(fs::path(first).extension(), ".png");
    EXPECT_EQ(fs::path(first).filename().string().rfind("tovlak-2025", 0), 0u) << first;
    // The name is taken only once a file exists under it.
    test_files::write_file(first, "taken");
    std::string second = screenshot_path(dir.string(), when);
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(second));
}

// The program in its window (the dummy video driver) says each line of the
// settings it cannot use once, a bad value as a misspelt key line is said,
// and keeps those lines when it saves.
TEST(WindowConfigBinary, EveryLineThatCannotBeUsedIsSaidOnce) {
    const test_files::ScratchDir scratch("config-lines");
    std::filesystem::create_directories(scratch / "tovlak");
    const std::filesystem::path conf = scratch / "tovlak" / "tovlak.conf";
    test_files::write_file(conf, "fullscreen = maybe\nvolumes = 7\nkey_turn = Return\nvolume = 40\n");
    test_files::write_file(scratch / "esc.replay", "tovlak-replay 1\nadapter vga\ncalendar 1766400000\nmode game\nkey 1 27\n");
    // The order of the redirections matters: stderr goes to the captured output first, and only
    // then is stdout discarded.
    const auto run = test_files::run_command("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" +
                                             scratch.path().string() + " " TOVLAK_BINARY " --replay " +
                                             (scratch / "esc.replay").string() + " --volume 30 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "tovlak: tovlak.conf: \"fullscreen = maybe\": expected yes or no; fullscreen stays no\n"
              "tovlak: tovlak.conf: \"volumes = 7\": no setting of that name (fullscreen, volume, board, board_name, board_ca_file, key_...)\n"
              "tovlak: tovlak.conf: \"key_turn = Return\": the name entry needs that key to end; turn stays on "
              "Space\n");
    const std::string saved = test_files::read_file(conf);
    // The 30 from the command line replaces the file's 40.
    EXPECT_NE(saved.find("volume = 30\n"), std::string::npos) << saved;
    // Searched as one string, so both lines must stay adjacent and in order.
    EXPECT_NE(saved.find("volumes = 7\nkey_turn = Return\n"), std::string::npos) << saved;
}
