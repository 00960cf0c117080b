// The window host with a virtual game controller and synthetic key presses:
// the keystrokes the game reads are the controller map's and the key
// bindings', a controller pulled out mid-game leaves the game running, and a
// game played so replays to the same trace.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/key_bindings.h"
#include "hosts/sdl/sdl_host.h"
#include "program/options.h"
#include "program/record.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "program/run_program_on.h"
#include "tests/sdl/pad_driver_host.h"
#include "tests/test_files.h"

using namespace tovlak;
using tovlak::testing::PadDriverHost;
using tovlak::testing::push_key;
using tovlak::testing::VirtualPad;

namespace {
namespace fs = std::filesystem;

// A file in this test process's scratch folder, which goes when it ends.
fs::path scratch(const std::string& name) {
    static const test_files::ScratchDir dir("sdl");
    return dir / name;
}

struct Played {
    std::vector<int> read;  // characters the game read
    std::string trace;      // the game as it was played
    ReplayFile replay;      // as it was recorded
    std::string errors;     // what the host said on stderr
    int status = -1;
    bool script_done = false;
};

// Runs the whole program in the window host (the dummy video driver) with
// the given steps; the first real game is recorded.
Played play(const std::vector<PadDriverHost::Step>& steps, KeyBindings bindings = {}) {
    Played out;
    SdlHostSettings settings;
    settings.volume = 0;
    settings.instant_drawing = true;
    settings.focus_pause = false;
    settings.key_bindings = std::move(bindings);
    ::testing::internal::CaptureStderr();
    {
        SdlHost sdl(settings);
        std::string error;
        if (!sdl.start(error)) {
            out.errors = ::testing::internal::GetCapturedStderr();
            ADD_FAILURE() << "no window: " << error;
            return out;
        }
        PadDriverHost driver(sdl, steps);
        fs::path replay_path = scratch("pad.replay");
        RecordingHost recorder(driver, replay_path.string(), "vga");
        Options options;
        options.scores_path = scratch("TOVLAK.SCR").string();
        fs::remove(options.scores_path);
        out.status = run_program_on(recorder, options);
        out.read = driver.read();
        out.trace = recorder.trace();
        out.replay = recorder.replay();
        out.script_done = driver.script_done();
    }
    out.errors = ::testing::internal::GetCapturedStderr();
    return out;
}

// DOS characters of keystrokes: an extended key reads as 0 and its scan code.
std::vector<int> chars(std::initializer_list<std::vector<int>> keys) {
    std::vector<int> out;
    for (const auto& k : keys) out.insert(out.end(), k.begin(), k.end());
    return out;
}
const std::vector<int> enter{13}, escape{27}, space{32}, r{'r'}, up{0, 72}, down{0, 80}, left{0, 75},
    page_down{0, 81};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SdlController : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // No real controller of the machine's may join in.
        setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
        setenv("SDL_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT", "0x0000/0x0000", 1);
    }
};
}  // namespace

TEST_F(SdlController, AGamePlayedWithAControllerReadsTheMappedKeysAndReplaysToTheSameTrace) {
    VirtualPad pad;
    std::vector<PadDriverHost::Step> steps = {
        [&] { pad.attach(); },
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_START); },       // any key: a game starts
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_A); },           // turn
        [&] { pad.stick_y(32767); },                         // one push down
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_DPAD_UP); },
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_X); },           // call a Tovlak
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_LEFTSHOULDER); },
        [&] { pad.detach(); },                               // pulled out mid-game
        [&] { pad.attach(); },
        [&] { pad.stick_y(-32768); },
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_Y); },
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT); },
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); },
        [&] { pad.tap(SDL_CONTROLLER_BUTTON_BACK); },        // Esc: the game and the program end
    };
    Played p = play(steps);
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(p.script_done);
    EXPECT_EQ(p.read, chars({enter, space, down, up, r, left, up, r, left, page_down, escape}));
    EXPECT_EQ(count(p.trace, "action Tovlak"), 1u) << "X called the one Tovlak in hand:\n" << p.trace;
    EXPECT_EQ(count(p.errors, "game controller connected"), 2u) << p.errors;
    EXPECT_EQ(count(p.errors, "game controller disconnected"), 1u) << p.errors;
    EXPECT_EQ(count(p.errors, "\n"), 3u) << "one line each:\n" << p.errors;

    ASSERT_FALSE(p.trace.empty());
    std::string replayed;
    play_replay(p.replay, replayed);
    EXPECT_EQ(replayed, p.trace);
    ReplayFile from_file;
    ASSERT_TRUE(load_replay_file(scratch("pad.replay").string(), from_file));
    replayed.clear();
    play_replay(from_file, replayed);
    EXPECT_EQ(replayed, p.trace);
}

namespace {
// A short game typed at the keyboard; slam is the key given.
std::vector<PadDriverHost::Step> typed_game(std::vector<PadDriverHost::Step> slam) {
    std::vector<PadDriverHost::Step> steps = {
        [] { push_key(SDL_SCANCODE_RETURN); },
        [] { push_key(SDL_SCANCODE_SPACE, " "); },
        [] { push_key(SDL_SCANCODE_DOWN); },
        [] { push_key(SDL_SCANCODE_R, "r"); },
    };
    for (int i = 0; i < 3; ++i) {
        steps.insert(steps.end(), slam.begin(), slam.end());
        steps.push_back([] { push_key(SDL_SCANCODE_UP); });
    }
    steps.push_back([] { push_key(SDL_SCANCODE_ESCAPE); });
    return steps;
}

KeyBindings bindings_of(const char* conf, std::vector<std::string>& problems) {
    return parse_key_bindings(conf, &SdlHost::scancode_of, problems);
}
}  // namespace

TEST_F(SdlController, SlamMovedToAnotherKeyPlaysTheSameGameAsTheDefaultKeys) {
    Played by_default = play(typed_game({[] { push_key(SDL_SCANCODE_LEFT); }}));
    ASSERT_EQ(by_default.status, 0);
    EXPECT_EQ(by_default.read, chars({enter, space, down, r, left, up, left, up, left, up, escape}));

    std::vector<std::string> problems;
    KeyBindings moved = bindings_of("key_slam = Right Ctrl\n", problems);
    EXPECT_TRUE(problems.empty());
    // Left, pressed too, slams no more: only Right Ctrl does.
    Played remapped = play(typed_game({[] {
                                push_key(SDL_SCANCODE_LEFT);
                                push_key(SDL_SCANCODE_RCTRL);
                            }}),
                            moved);
    EXPECT_EQ(remapped.read, by_default.read);
    EXPECT_EQ(remapped.trace, by_default.trace);

    // A letter given to an action types no letter besides.
    KeyBindings letter = bindings_of("key_slam = S\n", problems);
    Played by_letter = play(typed_game({[] { push_key(SDL_SCANCODE_S, "s"); }}), letter);
    EXPECT_EQ(by_letter.trace, by_default.trace);
    EXPECT_TRUE(problems.empty());
}

TEST_F(SdlController, ABadKeyLineKeepsTheDefaultKey) {
    std::vector<std::string> problems;
    KeyBindings bad = bindings_of("key_slam = Nowhere\n", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("slam stays on Left"), std::string::npos) << problems[0];
    Played by_default = play(typed_game({[] { push_key(SDL_SCANCODE_LEFT); }}));
    Played with_bad = play(typed_game({[] { push_key(SDL_SCANCODE_LEFT); }}), bad);
    EXPECT_EQ(with_bad.trace, by_default.trace);
}

TEST_F(SdlController, SdlNamesOfKeysAreUnderstood) {
    struct Case {
        const char* name;
        int hid;
    } cases[] = {{"Left", 80}, {"right ctrl", 228}, {"Keypad 4", 92}, {"Space", 44}, {"W", 26}, {"Nowhere", 0}};
    for (const Case& c : cases) EXPECT_EQ(SdlHost::scancode_of(c.name), c.hid) << c.name;
}

TEST_F(SdlController, TheProgramReportsABadKeyLineOnceAndKeepsTheLinesWhenItSaves) {
    fs::path home = scratch("config");
    fs::create_directories(home / "tovlak");
    fs::path conf = home / "tovlak" / "tovlak.conf";
    test_files::write_file(conf, "key_slam = Nowhere\nkey_up = W\nfullscreen = no\n");
    test_files::write_file(scratch("esc.replay"), "tovlak-replay 1\nadapter vga\ncalendar 1766409876\nmode game\nkey 1 27\n");
    fs::path err = scratch("stderr.txt");
    std::string cmd = "XDG_CONFIG_HOME=" + home.string() + " " TOVLAK_BINARY " --replay " +
                      scratch("esc.replay").string() + " --speed instant --volume 0 --fullscreen 2>" + err.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string said = test_files::read_file(err);
    EXPECT_EQ(said, "tovlak: tovlak.conf: \"key_slam = Nowhere\": no key of that name; slam stays on Left\n");
    // --fullscreen was remembered, and the player's lines are still there.
    const std::string text = test_files::read_file(conf);
    EXPECT_NE(text.find("fullscreen = yes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("key_slam = Nowhere\nkey_up = W\n"), std::string::npos) << text;
}
