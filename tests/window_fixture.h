#pragma once
// The real program in a real X window for the window tests: a private Xvfb
// (no window manager), the program started in it, xdotool for keys and
// ImageMagick's import for pictures of the window.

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
#include <string>
#include <thread>
#include <vector>

#include "host/frame_scaler.h"
#include "toolbox/png_file.h"
#include "test_files.h"
#include "watchdog.h"

extern char** environ;

namespace window_test {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool have(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a command to its end; its standard output comes back without the
// line end and blanks it closes with.
inline std::string capture(const std::string& cmd) {
    std::string out = test_files::output_of(cmd);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Starts a program with standard input and output on /dev/null; keep_fd
// becomes its fd 3, err_fd (when given) its standard error; it ends with
// the test.
inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra, int keep_fd = -1,
                   int err_fd = -1) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    for (const auto& e : env_extra) env_strings.push_back(e);
    // Killed when the test's process ends, a test killed at its timeout
    // included: no X server or game is left behind.
    return watchdog::start_child(args, env_strings, keep_fd, err_fd);
}

// Waits for a child to end; its exit status, or -1 if it had to be killed.
inline int reap(pid_t pid, std::chrono::milliseconds patience) {
    auto until = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
};

inline Image load(const std::string& path) {
    Image im;
    if (!tovlak::read_png(path, im.w, im.h, im.rgb)) im = {};
    return im;
}

// The letterboxed 4:3 area of a window picture brought back to the native
// size by averaging.
inline Image to_native(const Image& shot, int w, int h) {
    tovlak::Area a = tovlak::letterbox(shot.w, shot.h);
    Image out{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y) {
        int y0 = a.y + y * a.h / h, y1 = std::max(y0 + 1, a.y + (y + 1) * a.h / h);
        for (int x = 0; x < w; ++x) {
            int x0 = a.x + x * a.w / w, x1 = std::max(x0 + 1, a.x + (x + 1) * a.w / w);
            uint64_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    uint32_t p = shot.rgb[static_cast<size_t>(sy) * shot.w + sx];
                    r += p >> 16 & 0xFF;
                    g += p >> 8 & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            out.rgb[static_cast<size_t>(y) * w + x] =
                static_cast<uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n));
        }
    }
    return out;
}

// Share of pixels whose every component is within tolerance.
inline double agreement(const Image& a, const Image& b, int tolerance = 48) {
    if (a.w != b.w || a.h != b.h || a.rgb.empty()) return 0.0;
    size_t same = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        bool close = true;
        for (int s : {16, 8, 0}) {
            int d = static_cast<int>(a.rgb[i] >> s & 0xFF) - static_cast<int>(b.rgb[i] >> s & 0xFF);
            if (d > tolerance || d < -tolerance) close = false;
        }
        same += close;
    }
    return static_cast<double>(same) / a.rgb.size();
}

class XvfbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!have(tool)) TOVLAK_MISSING_TOOL(tool << " is not installed (scripts/install-deps.sh test)");
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        xvfb_ = spawn({capture("command -v Xvfb"), "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                       "tcp"},
                      {}, fds[1]);
        close(fds[1]);
        ASSERT_GT(xvfb_, 0);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + number;
    }

    void TearDown() override {
        if (game_ > 0) {
            kill(game_, SIGKILL);
            waitpid(game_, nullptr, 0);
        }
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            reap(xvfb_, 2000ms);
        }
    }

    std::vector<std::string> game_env() const {
        std::string d = dir_.string();
        return {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + d, "XDG_PICTURES_DIR=" + d,
                "HOME=" + d};
    }

    std::string x(const std::string& args) const { return capture("DISPLAY=" + display_ + " " + args); }

    // The window of the game process pid once it shows (matched by its
    // _NET_WM_PID, as X hands a window id out again once its window is
    // gone); empty if none came. A search gives up when a window it looks
    // at goes away meanwhile (the last game's, say): then it looks again.
    std::string find_window(pid_t pid) const {
        std::string found;
        for (auto until = std::chrono::steady_clock::now() + 10s;
             found.empty() && std::chrono::steady_clock::now() < until;)
            found = x("timeout 10 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                      " --name '^TOVLAK$' 2>/dev/null | head -1");
        return found;
    }

    // The headless host's frame at ms, after the given keys file lines.
    Image headless_frame(int64_t ms, const std::string& keys) {
        std::string keys_file = (dir_ / "keys.txt").string();
        test_files::write_file(keys_file, keys);
        std::string shot = (dir_ / ("headless-" + std::to_string(ms) + ".png")).string();
        pid_t p = spawn({TOVLAK_BINARY, "--headless", "--scores", (dir_ / "h.scr").string(), "--keys", keys_file,
                         "--until", std::to_string(ms + 100), "--shot", std::to_string(ms) + ":" + shot},
                        game_env());
        EXPECT_EQ(reap(p, 20000ms), 0);
        return load(shot);
    }

    Image window_shot() {
        std::string path = (dir_ / "window.png").string();
        fs::remove(path);
        x("import -window " + window_ + " png:" + path + " 2>/dev/null");
        return load(path);
    }

    // Polls the window until it shows want (or time runs out); the best
    // agreement seen comes back.
    double wait_for_picture(const Image& want, double needed) {
        double best = 0.0;
        auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            Image shot = window_shot();
            if (!shot.rgb.empty()) {
                Image native = to_native(shot, want.w, want.h);
                best = std::max(best, agreement(native, want));
                if (best >= needed) {
                    tovlak::write_png((dir_ / "last-match.png").string(), native.w, native.h, native.rgb);
                    break;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return best;
    }

    test_files::ScratchDir scratch_{"window"};
    const fs::path& dir_ = scratch_.path();
    std::string display_;
    std::string window_;
    pid_t xvfb_ = -1;
    pid_t game_ = -1;
};

}  // namespace window_test
