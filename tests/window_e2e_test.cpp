// The real program in a real X window (under Xvfb): real key presses with
// xdotool, screenshots with ImageMagick's import, compared with the frames
// the headless host renders at the same point of the game.

#include "host/screenshot_picture.h"
#include "window_fixture.h"

namespace {
using namespace window_test;
using namespace std::chrono_literals;

class WindowEndToEnd : public XvfbFixture {};
}  // namespace

TEST_F(WindowEndToEnd, WindowShowsTheHeadlessFrameAndFollowsKeys) {
    // What the game shows a second in, and after PgDn at that point.
    Image first = headless_frame(1000, "");
    Image after_key = headless_frame(2500, "1000 PgDn\n");
    ASSERT_FALSE(first.rgb.empty());
    ASSERT_FALSE(after_key.rgb.empty());
    ASSERT_LT(agreement(first, after_key, 0), 0.99) << "PgDn must visibly change the screen";

    const std::string err_path = (dir_ / "stderr.txt").string();
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    game_ = spawn({TOVLAK_BINARY, "--speed", "instant", "--no-focus-pause", "--scores", (dir_ / "w.scr").string()},
                  game_env(), -1, err_fd);
    close(err_fd);
    ASSERT_GT(game_, 0);
    window_ = find_window(game_);
    ASSERT_FALSE(window_.empty()) << "no window titled TOVLAK appeared";
    std::string geometry = x("xdotool getwindowgeometry " + window_);
    EXPECT_NE(geometry.find("1280x960"), std::string::npos) << "the largest multiple of 640 x 480 on 1280 x 1024: "
                                                             << geometry;

    EXPECT_GE(wait_for_picture(first, 0.97), 0.97) << "the window does not show the headless frame";

    x("xdotool windowfocus --sync " + window_ + " key Next");
    EXPECT_GE(wait_for_picture(after_key, 0.97), 0.97) << "after PgDn the window does not show the headless frame";

    // F12 saves the frame into the pictures folder at 4:3, as the window's
    // scaler shows it.
    x("xdotool windowfocus --sync " + window_ + " key F12");
    Image saved;
    for (auto until = std::chrono::steady_clock::now() + 5s; saved.rgb.empty() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
        for (const auto& f : fs::directory_iterator(dir_))
            if (f.path().filename().string().rfind("tovlak-", 0) == 0) saved = load(f.path().string());
    }
    ASSERT_FALSE(saved.rgb.empty()) << "no screenshot in the pictures folder";
    EXPECT_EQ(saved.w, 1280);
    EXPECT_EQ(saved.h, 960);
    const tovlak::ScreenPicture want = tovlak::four_thirds_picture({after_key.w, after_key.h, after_key.rgb});
    EXPECT_GE(agreement(saved, Image{want.width, want.height, want.rgb}, 0), 0.99);

    x("xdotool windowfocus --sync " + window_ + " key Escape");
    EXPECT_EQ(reap(game_, 5000ms), 0) << "Escape ends the program with status 0; its stderr: "
                                      << test_files::read_file(err_path);
    game_ = -1;
}

TEST_F(WindowEndToEnd, TerminationSignalsEndTheProgramCleanly) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        game_ = spawn({TOVLAK_BINARY, "--speed", "instant", "--scores", (dir_ / "w.scr").string()}, game_env());
        ASSERT_GT(game_, 0);
        window_ = find_window(game_);
        ASSERT_FALSE(window_.empty());
        kill(game_, sig);
        EXPECT_EQ(reap(game_, 5000ms), 0) << "signal " << sig;
        game_ = -1;
    }
}

// The real reason comes first, then the refusal an unsuitable adapter gets,
// as a player sees them in a terminal (script gives the program one, so its
// standard output goes out line by line, as there).
TEST(WindowWithoutDisplay, SaysWhyAndIsRefusedLikeAnUnsuitableAdapter) {
    // SDL itself would fall back to a driver that shows nothing; an empty
    // SDL_VIDEODRIVER chooses no driver either.
    for (const char* driver : {"-u SDL_VIDEODRIVER", "SDL_VIDEODRIVER="}) {
        SCOPED_TRACE(driver);
        std::string out = capture("{ env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(driver) +
                                  " script -qec 'timeout 10 " + std::string(TOVLAK_BINARY) +
                                  "' /dev/null; echo \"status $?\"; } | tr -d '\\r'");
        // No display at all is a failure to start: status 1.
        EXPECT_EQ(out,
                  "tovlak: no display: set DISPLAY or WAYLAND_DISPLAY, or use --headless\n"
                  "Graphics capable Video Adapter required ... SORRY\nstatus 1");
    }
}
