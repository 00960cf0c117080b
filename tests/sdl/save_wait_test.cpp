// The window while its score save waits for another copy of the game that
// holds the file and is stopped: Escape, the close button, SIGTERM and
// SIGINT end the wait at once, and the entry is reported, not lost in
// silence; a copy stopped while only creating the file holds nobody up.

#include <gtest/gtest.h>

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/signals.h"
#include "hosts/sdl/sdl_host.h"
#include "program/options.h"
#include "program/run_program_on.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "tests/sdl/pad_driver_host.h"
#include "tests/stopped_holder.h"
#include "tests/test_files.h"

using namespace tovlak;
using tovlak::testing::PadDriverHost;
using tovlak::testing::push_key;

namespace {
namespace fs = std::filesystem;

using stopped_holder::low_table;
using stopped_holder::Stopped;

// What ends the wait: a step of the player's.
struct Ending {
    const char* name;
    std::function<void()> act;
};

// The whole program in the window host (the dummy video driver) in a child
// of its own, as a player plays it: a game slammed to its end, a name, and
// then the ending; or, with `to_the_name` false, a game that the ending
// breaks off. The save would wait a minute for the lock: only the ending
// can end it in time. The child's exit status is the program's.
pid_t play_in_a_window(const fs::path& scores, const fs::path& err, const Ending& ending, bool to_the_name) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd, 2);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    catch_termination_signals();
    score_lock_wait.most_ms = 60000;
    std::vector<PadDriverHost::Step> steps{[] { push_key(SDL_SCANCODE_SPACE, " "); }};
    if (to_the_name) {
        // Slams until well past the game's end; the name entry ignores them.
        for (int i = 0; i < 80; ++i) steps.push_back([] { push_key(SDL_SCANCODE_LEFT); });
        steps.push_back([] { push_key(SDL_SCANCODE_Z, "z"); });
        steps.push_back([] { push_key(SDL_SCANCODE_RETURN); });
    }
    steps.push_back(ending.act);
    SdlHostSettings settings;
    settings.volume = 0;
    settings.instant_drawing = true;
    settings.focus_pause = false;
    SdlHost sdl(settings);
    std::string error;
    if (!sdl.start(error)) _exit(126);
    PadDriverHost driver(sdl, steps);
    Options options;
    options.scores_path = scores.string();
    const int status = run_program_on(driver, options);
    // Leave without SDL's own clean-up, as the forked child of a test.
    _exit(status);
}

}  // namespace

TEST(WindowSaveWait, EscapeTheCloseButtonAndSignalsEndTheWaitForAStoppedCopy) {
    const Ending endings[] = {
        {"Escape", [] { push_key(SDL_SCANCODE_ESCAPE); }},
        {"the close button",
         [] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         }},
        {"SIGTERM", [] { raise(SIGTERM); }},
        {"SIGINT", [] { raise(SIGINT); }},
    };
    const test_files::ScratchDir scratch("save-wait");
    const fs::path scores = scratch / "TOVLAK.SCR", err = scratch / "stderr.txt";
    for (Stopped moment : {Stopped::while_saving, Stopped::while_creating}) {
        for (const Ending& ending : endings) {
            const bool saving = moment == Stopped::while_saving;
            SCOPED_TRACE(std::string(saving ? "stopped while saving, " : "stopped while creating, ") + ending.name);
            scratch.clear();
            if (saving) {
                ASSERT_TRUE(write_high_score_file(scores.string(), low_table()));
            }
            const std::string before = test_files::read_file(scores);
            const pid_t holder = stopped_holder::start(scores, moment);

            // A copy stopped while creating the file holds no lock: the
            // player's copy makes the file, and the game goes on until the
            // ending breaks it off.
            const pid_t player = play_in_a_window(scores, err, ending, saving);
            const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, player, 0));
            pollfd done{pidfd, POLLIN, 0};
            const bool ended = poll(&done, 1, 20000) > 0;
            if (!ended) kill(player, SIGKILL);
            int status = 0;
            waitpid(player, &status, 0);
            close(pidfd);
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);

            ASSERT_TRUE(ended) << "the window still waited";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " (99: the steps ran out)";
            const std::string said = test_files::read_file(err);
            if (saving) {
                EXPECT_EQ(said, "tovlak: cannot use the score file " + scores.string() +
                                    ": the save was broken off while another copy of the game held it; the "
                                    "scores are kept in memory only\n");
                EXPECT_EQ(test_files::read_file(scores), before);
            } else {
                // The file was made by the player's copy, with no wait.
                EXPECT_EQ(said, "");
                EXPECT_EQ(test_files::read_file(scores).size(), 460u);
            }
        }
    }
}
