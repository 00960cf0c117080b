// The edges of the window that a player meets first: how fast it goes away
// (Esc, the close button, SIGTERM), its icon, the note in its title after
// F12, the dimmed picture while it waits without the focus, fullscreen with
// no window manager, and F10 with nowhere to run a shell. Under a private
// Xvfb, which has no window manager.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "program/window_config.h"
#include "window_fixture.h"
#include "x11_requests.h"

namespace {
using namespace window_test;
using namespace std::chrono_literals;

// The window picture's mean brightness, 0 to 255.
double brightness(const Image& im) {
    if (im.rgb.empty()) return 0.0;
    uint64_t sum = 0;
    for (uint32_t p : im.rgb) sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
    return static_cast<double>(sum) / (3.0 * static_cast<double>(im.rgb.size()));
}

// The picture as the window shows it dimmed.
Image dimmed(Image im) {
    for (uint32_t& p : im.rgb)
        p = ((p >> 16 & 0xFF) * 2 / 5) << 16 | ((p >> 8 & 0xFF) * 2 / 5) << 8 | (p & 0xFF) * 2 / 5;
    return im;
}

class WindowEdges : public XvfbFixture {
protected:
    void start(const std::vector<std::string>& options, const std::vector<std::string>& env = {},
               int err_fd = -1) {
        std::vector<std::string> args = {TOVLAK_BINARY, "--scores", (dir_ / "w.scr").string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> all_env = game_env();
        all_env.insert(all_env.end(), env.begin(), env.end());
        game_ = spawn(args, all_env, -1, err_fd);
        ASSERT_GT(game_, 0);
        window_ = find_window(game_);
        ASSERT_FALSE(window_.empty()) << "no window titled TOVLAK appeared";
    }

    // Milliseconds from now until the game's process has ended (5 s at
    // most); its exit status in status.
    double ms_until_exit(int& status) {
        const auto from = std::chrono::steady_clock::now();
        status = -1;
        int w = 0;
        while (std::chrono::steady_clock::now() - from < 5s) {
            if (waitpid(game_, &w, WNOHANG) == game_) {
                game_ = -1;
                status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    }

    // Polls the window until two pictures in a row are the same and pass
    // the test; that picture, or none by the deadline.
    Image steady_picture(const std::function<bool(const Image&)>& wanted) {
        Image last;
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            Image now = window_shot();
            if (!now.rgb.empty() && now.rgb == last.rgb && wanted(now)) return now;
            last = now;
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    // Polls the window until a picture passes the test; that picture, or
    // none by the deadline.
    Image first_picture(const std::function<bool(const Image&)>& wanted) {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            Image now = window_shot();
            if (!now.rgb.empty() && wanted(now)) return now;
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    std::string geometry() const { return x("xdotool getwindowgeometry " + window_); }

    // The screenshot file F12 leaves in the pictures folder (waits for it).
    fs::path new_screenshot() {
        for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
            for (const auto& f : fs::directory_iterator(dir_))
                if (f.path().filename().string().rfind("tovlak-", 0) == 0 && f.path().extension() == ".png" &&
                    !load(f.path().string()).rgb.empty())
                    return f.path();
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }
};

}  // namespace

// Each way out ends the process well inside a second, with what the program
// saves on its way out (here the volume given on the command line) saved.
TEST_F(WindowEdges, LeavesAtOnceWithNothingLost) {
    struct Case {
        const char* way;
        bool during_play;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"Esc on an attract page", false, [this] { x("xdotool key --window " + window_ + " Escape"); }},
        {"the close button", false, [this] { EXPECT_TRUE(send_close_request(display_, std::stoul(window_))); }},
        {"SIGTERM", false, [this] { kill(game_, SIGTERM); }},
        {"Esc during play", true, [this] { x("xdotool key --window " + window_ + " Escape"); }},
    };
    int volume = 31;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        fs::remove(dir_ / "tovlak/tovlak.conf");
        start({"--speed", "instant", "--no-focus-pause", "--volume", std::to_string(++volume)});
        if (c.during_play) {
            Image title = steady_picture([](const Image&) { return true; });
            x("xdotool windowfocus --sync " + window_ + " key space");
            // The game's screen is up when the picture is no longer the title's.
            Image game = first_picture([&](const Image& im) { return agreement(im, title) < 0.9; });
            ASSERT_FALSE(game.rgb.empty()) << "no game started";
        }
        int status = -1;
        c.ask();
        const double ms = ms_until_exit(status);
        std::cout << "[ exit time ] " << c.way << ": " << ms << " ms\n";
        RecordProperty(std::string("exit_ms ") + c.way, std::to_string(ms));
        EXPECT_EQ(status, 0);
        EXPECT_LT(ms, 1000.0) << "the process outlived its window";
        tovlak::WindowConfig saved;
        tovlak::parse_window_config(test_files::read_file(dir_ / "tovlak/tovlak.conf"), saved);
        EXPECT_EQ(saved.volume, volume) << "the settings were not saved on the way out";
    }
}

// A key held for a second and a half steers only while it is held: once it
// is let go the piece stops, and an Esc pressed at once ends the program
// within half a second, not after a queue of the X server's repeats.
// Queued repeats ran on for two seconds and more after the key was let go.
// The sanitized program itself takes a few times longer to close its
// window, so its bound is wider.
#if defined(__SANITIZE_ADDRESS__)
constexpr double held_key_exit_limit_ms = 1500.0;
#else
constexpr double held_key_exit_limit_ms = 500.0;
#endif

TEST_F(WindowEdges, AHeldKeyStopsWhenLetGoAndEscEndsAtOnce) {
    start({"--speed", "instant", "--no-focus-pause"});
    const Image title = steady_picture([](const Image&) { return true; });
    x("xdotool windowfocus --sync " + window_ + " key space");
    const Image game = first_picture([&](const Image& im) { return agreement(im, title) < 0.9; });
    ASSERT_FALSE(game.rgb.empty()) << "no game started";
    x("xdotool keydown --window " + window_ + " Down");
    std::this_thread::sleep_for(1500ms);
    x("xdotool keyup --window " + window_ + " Down key --window " + window_ + " Escape");
    int status = -1;
    const double ms = ms_until_exit(status);
    std::cout << "[ exit time ] Esc after a held Down: " << ms << " ms\n";
    EXPECT_EQ(status, 0);
    EXPECT_LT(ms, held_key_exit_limit_ms) << "the held key's repeats ran on after it was let go";
}

// The title bar shows the program's icon, the one installed beside it, and
// names the screenshot F12 took for a moment.
TEST_F(WindowEdges, TitleBarShowsTheIconAndNamesTheScreenshot) {
    start({"--speed", "instant", "--no-focus-pause"});
    std::string icon = x("xprop -id " + window_ + " -notype -f _NET_WM_ICON 32c '=$0+\\n' _NET_WM_ICON");
    ASSERT_EQ(icon.rfind("_NET_WM_ICON=", 0), 0u) << icon;
    std::vector<uint64_t> values;
    std::stringstream in(icon.substr(icon.find('=') + 1));
    for (std::string word; std::getline(in, word, ',');) values.push_back(std::stoull(word));
    Image installed = load(test_files::source_path("data/icons/tovlak-64.png").string());
    ASSERT_EQ(installed.w, 64);
    ASSERT_EQ(values.size(), 2u + 64 * 64);
    EXPECT_EQ(values[0], 64u);
    EXPECT_EQ(values[1], 64u);
    size_t same = 0;
    for (size_t i = 0; i < installed.rgb.size(); ++i) same += values[2 + i] == (0xFF000000u | installed.rgb[i]);
    EXPECT_EQ(same, installed.rgb.size()) << "the window's icon is not data/icons/tovlak-64.png";

    x("xdotool key --window " + window_ + " F12");
    const fs::path shot = new_screenshot();
    ASSERT_FALSE(shot.empty()) << "no screenshot";
    const std::string note = "TOVLAK - screenshot saved as " + shot.string();
    std::string title;
    for (auto until = std::chrono::steady_clock::now() + 5s;
         title != note && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
        title = x("xdotool getwindowname " + window_);
    EXPECT_EQ(title, note);
    for (auto until = std::chrono::steady_clock::now() + 5s;
         title != "TOVLAK" && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms))
        title = x("xdotool getwindowname " + window_);
    EXPECT_EQ(title, "TOVLAK") << "the note stays";
}

// Without the focus the game waits and the window dims its picture; the
// game's own frame, which F12 saves, is not dimmed; with the focus back the
// picture is bright again.
TEST_F(WindowEdges, DimmedWhileWaitingUnfocusedButNotInTheScreenshot) {
    start({"--speed", "instant"});
    const std::string root = x("xwininfo -root | awk '/Window id/ {print $4}'");
    const Image title = steady_picture([](const Image&) { return true; });
    x("xdotool windowfocus --sync " + window_ + " key space");
    const Image playing = first_picture([&](const Image& im) { return agreement(im, title) < 0.9; });
    ASSERT_FALSE(playing.rgb.empty()) << "no game started";
    x("xdotool windowfocus " + root);
    // Waiting: the picture stands still, and it is dark.
    const Image waiting =
        steady_picture([&](const Image& im) { return brightness(im) < 0.6 * brightness(playing); });
    ASSERT_FALSE(waiting.rgb.empty()) << "the picture was not dimmed for the lost focus";

    x("xdotool key --window " + window_ + " F12");
    const fs::path shot = new_screenshot();
    ASSERT_FALSE(shot.empty()) << "no screenshot";
    const Image saved = load(shot.string());
    const Image shown = to_native(waiting, saved.w, saved.h);
    EXPECT_GE(agreement(shown, dimmed(saved)), 0.97) << "the window does not show the game's frame dimmed";
    EXPECT_LT(agreement(shown, saved), 0.5) << "the window is not dimmed";
    EXPECT_LT(brightness(shown), 0.6 * brightness(saved));

    x("xdotool windowfocus --sync " + window_);
    Image back = first_picture([&](const Image& im) { return brightness(im) > 0.8 * brightness(playing); });
    EXPECT_FALSE(back.rgb.empty()) << "the picture stays dimmed with the focus back";
}

// With no window manager, fullscreen covers the screen and shows the whole
// picture; back in a window and fullscreen again, still the whole picture.
TEST_F(WindowEdges, FullscreenWithoutAWindowManagerShowsTheWholePicture) {
    const Image title = headless_frame(1000, "");
    ASSERT_FALSE(title.rgb.empty());
    start({"--speed", "instant", "--no-focus-pause", "--fullscreen"});
    for (const char* state : {"fullscreen", "window", "fullscreen again"}) {
        SCOPED_TRACE(state);
        if (std::string(state) != "fullscreen") x("xdotool key --window " + window_ + " F11");
        const bool full = std::string(state) != "window";
        const std::string size = full ? "1280x1024" : "1280x960";
        std::string g;
        for (auto until = std::chrono::steady_clock::now() + 5s;
             g.find(size) == std::string::npos && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(20ms))
            g = geometry();
        EXPECT_NE(g.find(size), std::string::npos) << g;
        EXPECT_GE(wait_for_picture(title, 0.97), 0.97) << "part of the picture is missing";
    }
}

// F10 with no terminal and no terminal program: the player is told in the
// window's title for a few seconds, and once on stderr, and the game goes on.
TEST_F(WindowEdges, ShellOutWithNowhereToRunSaysSoOnce) {
    const fs::path err = dir_ / "stderr.txt";
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    fs::create_directory(dir_ / "empty-path");
    start({"--speed", "instant", "--no-focus-pause"}, {"PATH=" + (dir_ / "empty-path").string(), "SHELL=/bin/sh"},
          fd);
    close(fd);
    Image title = steady_picture([](const Image&) { return true; });
    x("xdotool windowfocus --sync " + window_ + " key space");
    Image game = first_picture([&](const Image& im) { return agreement(im, title) < 0.9; });
    ASSERT_FALSE(game.rgb.empty()) << "no game started";
    const std::string why =
        "no terminal for the shell: standard input is not one and x-terminal-emulator is not on PATH";
    x("xdotool key --window " + window_ + " F10");
    std::string name;
    for (auto until = std::chrono::steady_clock::now() + 5s;
         name != "TOVLAK - F10: " + why && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
        name = x("xdotool getwindowname " + window_);
    EXPECT_EQ(name, "TOVLAK - F10: " + why) << "the window's title does not say why";
    // (The note goes as the screenshot's does, which the test above sees.)
    x("xdotool key --window " + window_ + " F10");
    x("xdotool key --window " + window_ + " Escape");
    int status = -1;
    ms_until_exit(status);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> lines = test_files::lines_of(test_files::read_file(err));
    ASSERT_EQ(lines.size(), 1u) << test_files::read_file(err);
    EXPECT_EQ(lines[0], "tovlak: F10: " + why);
}

// With no session bus to reach, the window starts none: libdbus, asked for
// the bus while SDL starts, would run dbus-launch, which leaves a bus daemon
// running after the game.
TEST_F(WindowEdges, StartsNoSessionBusWhereThereIsNone) {
    const fs::path bin = dir_ / "bin", marker = dir_ / "dbus-launch-ran";
    fs::create_directory(bin);
    fs::create_directory(dir_ / "run");
    test_files::write_file(bin / "dbus-launch", "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n");
    fs::permissions(bin / "dbus-launch", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Through env, whose settings replace the test's own.
    game_ = spawn({"/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS",
                   "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"),
                   "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), TOVLAK_BINARY, "--scores", (dir_ / "w.scr").string()},
                  game_env());
    ASSERT_GT(game_, 0);
    window_ = find_window(game_);
    ASSERT_FALSE(window_.empty()) << "no window titled TOVLAK appeared";
    x("xdotool windowfocus --sync " + window_ + " key Escape");
    int status = -1;
    ms_until_exit(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(marker)) << "dbus-launch was run";
}
