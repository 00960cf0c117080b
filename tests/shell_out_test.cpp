// The boss key: the user's shell is found without looking in the current
// directory, run and waited for, and the game's screen and best score come
// back after it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "action/tovlak.h"
#include "action_fixture.h"
#include "game/constants.h"
#include "game/falling_piece.h"
#include "game/play_loop.h"
#include "game/video_mode.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "host/shell_runner.h"
#include "platform/console.h"
#include "screen_pixels.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "screens/shell_out.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The program that stands in for the user's shell in the screen tests below. It takes its orders
// from environment variables, since the game starts its shell without arguments.
const fs::path fixture_shell = test_files::source_path("tests/fixtures/shell_edits_scores.sh");

using test_files::read_file;
using test_files::write_file;

// Sets (or with nullptr unsets) an environment variable until destroyed.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv runs, as the pointer from getenv may not outlive
        // the change.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvSetting() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Empty when the variable was not set at all, so the destructor can tell that from a variable
    // set to an empty string, and unsets it again.
    std::optional<std::string> old_;
};

// Replaces standard input with `fd` until destroyed.
class StdinAs {
public:
    // The member is initialised before the body runs, so the real standard input is saved before
    // dup2 replaces it.
    explicit StdinAs(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~StdinAs() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

}  // namespace

// Pins the order of the search: a configured shell is returned as given, then $SHELL if it is an
// absolute path to an executable file, then sh from the absolute entries of PATH, and an empty
// string if none is found.
TEST(ShellRunner, FindsTheShellWithoutLookingInTheCurrentDirectory) {
    test_files::ScratchDir s{"shell"};
    fs::create_directories(s / "bin");
    fs::create_directories(s / "here");
    write_file(s / "bin/sh", "#!/bin/sh\n", true);
    write_file(s / "bin/myshell", "#!/bin/sh\n", true);
    write_file(s / "bin/plain", "#!/bin/sh\n", false);
    write_file(s / "here/sh", "#!/bin/sh\n", true);   // must never be chosen
    const std::string bin = (s / "bin").string(), bin_sh = bin + "/sh", my = bin + "/myshell";
    const fs::path cwd = fs::current_path();
    // The working directory holds an executable sh of its own, so an empty, "." or "../here" entry
    // would find it if the search did not skip them. With ":.:../here:" before bin, the first
    // three entries are passed over and bin/sh is the answer.
    fs::current_path(s / "here");

    struct Case { const char* configured; std::string shell; bool shell_set; std::string path; std::string expected; };
    const Case cases[] = {
        {"/chosen/on/the/command/line", my, true, bin, "/chosen/on/the/command/line"},
        {"", my, true, bin, my},                          // $SHELL, absolute and executable
        {"", "myshell", true, bin, bin_sh},               // relative $SHELL is not used
        {"", bin + "/plain", true, bin, bin_sh},          // not executable
        {"", bin, true, bin, bin_sh},                     // a directory
        {"", bin + "/missing", true, bin, bin_sh},
        {"", "", false, ":.:../here:" + bin, bin_sh},     // empty, "." and relative entries skipped
        {"", "", false, ".::../here", ""},                // only the current directory: none
        {"", "", false, "", ""},
    };
    for (const Case& c : cases) {
        // Both settings are undone at the end of each round, so no case sees the environment of
        // the one before.
        EnvSetting shell("SHELL", c.shell_set ? c.shell.c_str() : nullptr);
        EnvSetting path("PATH", c.path.c_str());
        EXPECT_EQ(tovlak::find_command_shell(c.configured), c.expected)
            << "SHELL=" << c.shell << " PATH=" << c.path;
    }
    // Goes back before the scratch folder is cleaned up, so that the process does not stand in a
    // directory that is being removed.
    fs::current_path(cwd);
}

TEST(ShellRunner, RunsTheProgramWithoutArgumentsInTheGamesEnvironmentAndWaits) {
    test_files::ScratchDir s{"shell"};
    const fs::path out = s / "out";
    // The script writes its argument count, an inherited variable and the line it read. "0
    // inherited []" therefore shows in one string that there were no arguments, that the
    // environment was passed on and that the input was empty.
    write_file(s / "shell", "#!/bin/sh\nread line\necho \"$# $TOVLAK_TEST_MARK [$line]\" > '" + out.string() + "'\n",
               true);
    EnvSetting mark("TOVLAK_TEST_MARK", "inherited");
    // Without a terminal the program reads an empty standard input.
    EXPECT_TRUE(tovlak::run_and_wait((s / "shell").string(), true));
    // The file is read straight after the call, so it is complete only if run_and_wait did wait
    // for the script.
    EXPECT_EQ(read_file(out), "0 inherited []\n");
}

// An empty name, a missing file, a file without execute permission and a directory must all give
// false, so that a caller can tell them from a shell that ran and ended.
TEST(ShellRunner, ReportsAProgramThatCannotStart) {
    test_files::ScratchDir s{"shell"};
    write_file(s / "plain", "#!/bin/sh\n", false);
    for (const std::string& program : {std::string(), (s / "missing").string(), (s / "plain").string(),
                                       s.path().string()})
        EXPECT_FALSE(tovlak::run_and_wait(program, true)) << program;
}

namespace {
// Written by a signal handler and read by the test, hence volatile and of the one integer type
// that the standard lets a handler write in this way.
volatile std::sig_atomic_t interrupted = 0;
void note_interrupt(int) { interrupted = 1; }
}  // namespace

TEST(ShellRunner, AnInterruptReachesTheShellButNotTheGame) {
    test_files::ScratchDir s{"shell"};
    const fs::path out = s / "out";
    // The shell interrupts the game, then itself: it must die of it.
    write_file(s / "shell",
               "#!/bin/sh\nkill -INT $PPID\nkill -INT $$\necho survived > '" + out.string() + "'\n", true);
    // The word struct is needed because a function has the same name. The old action is kept so
    // that the test can put it back at the end.
    struct sigaction handler {}, old {};
    handler.sa_handler = note_interrupt;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGINT, &handler, &old);
    interrupted = 0;

    // True although the script dies of a signal: the result says that the program was started, not
    // how it ended.
    EXPECT_TRUE(tovlak::run_and_wait((s / "shell").string(), true));
    // $PPID in the script is this process, so the first kill did arrive here while the shell ran;
    // the handler must not have seen it.
    EXPECT_EQ(interrupted, 0);
    EXPECT_FALSE(fs::exists(out)) << "the shell inherited an ignored SIGINT";
    raise(SIGINT);   // the game's own handler is back
    // raise returns only after the handler has run, so the flag can be checked at once.
    EXPECT_EQ(interrupted, 1);
    sigaction(SIGINT, &old, nullptr);
}

TEST(ShellRunner, RunsInTheTerminalOrElseInATerminalWindow) {
    test_files::ScratchDir s{"shell"};
    fs::create_directories(s / "bin");
    const fs::path out = s / "out";
    const std::string shell = (s / "myshell").string();
    // Both scripts append to the same file, so running the shell directly as well as in a window
    // would show up as two lines.
    write_file(shell, "#!/bin/sh\necho shell >> '" + out.string() + "'\n", true);
    write_file(s / "bin/x-terminal-emulator", "#!/bin/sh\necho \"window $*\" >> '" + out.string() + "'\n", true);
    // The second folder is never made, so a search of that PATH finds no terminal program.
    const std::string with_terminal = (s / "bin").string(), without = (s / "none").string();

    // A pseudo-terminal gives the test a real terminal for standard input even where it runs
    // without one. The slave can be opened only after grantpt and unlockpt, and O_NOCTTY keeps it
    // from becoming this process's controlling terminal.
    int pty = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(grantpt(pty), 0);
    ASSERT_EQ(unlockpt(pty), 0);
    int tty = open(ptsname(pty), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    int null = open("/dev/null", O_RDONLY);

    struct Case { int stdin_fd; const std::string& path; bool started; std::string ran; };
    const Case cases[] = {
        {tty, without, true, "shell\n"},                        // in the game's terminal
        {null, with_terminal, true, "window -e " + shell + "\n"},  // in a new terminal window
        {null, without, false, ""},                             // neither: nothing runs
    };
    for (const Case& c : cases) {
        // The scripts append, so without this a case would still find the lines of the one before.
        fs::remove(out);
        EnvSetting path("PATH", c.path.c_str());
        StdinAs in(c.stdin_fd);
        std::string why;
        // The plan is made and run while PATH and standard input are replaced, as the choice
        // between terminal, window and nothing depends on both.
        EXPECT_EQ(tovlak::run_planned_shell(tovlak::plan_command_shell(shell, why)), c.started) << c.ran;
        EXPECT_EQ(read_file(out), c.ran);
    }
    close(null);
    close(tty);
    close(pty);
}

namespace {

// Notes what the game looked like while its shell ran.
class WatchingHost : public tovlak::HeadlessHost {
public:
    bool run_shell() override {
        // The state is noted before the base class starts the shell, so it shows what shell_out
        // had set up by then. The call is counted even when no shell can be started.
        ++calls;
        mode_during_shell = display_mode();
        graphics_during_shell = framebuffer.graphics;
        started = HeadlessHost::run_shell();
        return started;
    }
    int calls = 0;
    // These start at the opposite of what the tests expect, so a shell that was never asked for
    // cannot pass for one that ran in text mode.
    tovlak::DisplayMode mode_during_shell = tovlak::DisplayMode::ega_640x350;
    bool graphics_during_shell = true;
    bool started = false;
};

HighScoreTable table_with_best(int32_t best, const char* name, int32_t second) {
    HighScoreTable t = default_high_scores;
    // The whole name field is cleared before the copy, because same_entry compares all its bytes
    // and remains of the longer default name would count as a difference. The name must fit the
    // field with its closing zero.
    std::memset(t.entries[0].name, 0, sizeof t.entries[0].name);
    std::strcpy(t.entries[0].name, name);
    t.entries[0].score = best;
    t.entries[0].level = 7;
    t.entries[1].score = second;
    return t;
}

// Lit pixels of colour `colour` (any colour when -1) in text cells
// first_column to last_column of text row `row`, 16-colour mode.
int lit_in_text(int row, int first_column, int last_column, int colour = -1) {
    int lit = 0;
    // Rows and columns count from 1, with cells 8 wide and 14 high. Row 1, columns 32 to 36,
    // covers y 0 to 13 and x 248 to 287.
    for (int y = (row - 1) * 14; y < row * 14; ++y)
        for (int x = (first_column - 1) * 8; x < last_column * 8; ++x)
            lit += colour < 0 ? framebuffer.at(x, y) != 0 : framebuffer.at(x, y) == colour;
    return lit;
}
// Every pixel of arena cell (r, c) is background.
bool cell_empty_on_screen(int r, int c) {
    // Arena cells count from 1 as well: with cells 19 high, row 6 starts 95 pixels below
    // arena_top. One pixel that is not 0 is enough to call the cell occupied.
    for (int y = 0; y < geometry.cell_height; ++y)
        for (int x = 0; x < geometry.cell_width; ++x)
            if (framebuffer.at((c - 1) * geometry.cell_width + x, geometry.arena_top + (r - 1) * geometry.cell_height + y))
                return false;
    return true;
}

bool same_entry(const HighScoreEntry& a, const HighScoreEntry& b) {
    return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.score == b.score && a.level == b.level;
}

}  // namespace

class ShellOutTest : public HeadlessTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, then its host is replaced by the watching one. The
        // table in memory, the best score in the game and the file all start out equal, so a later
        // difference comes from the shell.
        HeadlessTest::SetUp();
        use_watching_host(adapter_vga);
        score_path = (scratch_ / "TOVLAK.SCR").string();
        new_scores_ = scratch_ / "new.scr";
        high_scores = table_with_best(50000, "Before", 40000);
        game.high_score = 50000;
        ASSERT_TRUE(write_high_score_file(score_path, high_scores));
    }
    void TearDown() override {
        // The global host pointer is cleared before the fixture, which owns the watcher, is
        // destroyed; otherwise it would point at a host that is gone.
        tovlak::set_host(nullptr);
        HeadlessTest::TearDown();
    }

    void use_watching_host(int16_t adapter) {
        // A new host starts with its call count at zero, which lets a test call this once for each
        // adapter and expect exactly one shell. The adapter must be set before select_video_mode,
        // since the mode follows from it.
        watcher_ = std::make_unique<WatchingHost>();
        tovlak::set_host(watcher_.get());
        start_clock();
        set_display_adapter(adapter);
        select_video_mode();
        remap_palette(palette_table);
        set_background(palette_table[0]);
    }

    // The shell changes the score file: "replace" with new_scores_,
    // "delete", or "" to leave it.
    void shell_does(const char* action) {
        // The variables go into this process's environment, from which the shell started later
        // inherits them.
        setenv("TOVLAK_TEST_SCORE_ACTION", action, 1);
        setenv("TOVLAK_TEST_SCORE_FILE", score_path.c_str(), 1);
        setenv("TOVLAK_TEST_NEW_SCORES", new_scores_.c_str(), 1);
        watcher_->set_shell(fixture_shell.string());
    }

    test_files::ScratchDir scratch_{"shell"};
    fs::path new_scores_;
    std::unique_ptr<WatchingHost> watcher_;
};

TEST_F(ShellOutTest, HidesTheGameAndComesBackInTheSameModeWithThePalette) {
    struct Case { int16_t adapter; tovlak::DisplayMode mode; int height; int16_t cell_height; };
    const Case cases[] = {
        {adapter_vga, tovlak::DisplayMode::ega_640x350, 350, 19},
        {adapter_ega, tovlak::DisplayMode::ega_640x350, 350, 19},
        {adapter_cga, tovlak::DisplayMode::cga_640x200, 200, 11},
    };
    for (const Case& c : cases) {
        use_watching_host(c.adapter);
        shell_does("");
        // The palette is made all zero before the shell, so finding palette_table afterwards
        // proves that shell_out sets it again and does not merely leave it alone.
        const uint32_t scrambled[16] = {};
        remap_palette(scrambled);
        cell(3, 2) = 9;
        game.score = 1234;
        // A copy, so the values after the shell can be held against those before it.
        const GameState before = game;

        shell_out();

        EXPECT_EQ(watcher_->calls, 1);
        EXPECT_TRUE(watcher_->started);
        EXPECT_EQ(watcher_->mode_during_shell, tovlak::DisplayMode::text);
        EXPECT_FALSE(watcher_->graphics_during_shell);
        EXPECT_EQ(watcher_->display_mode(), c.mode);
        EXPECT_EQ(framebuffer.height, c.height);
        EXPECT_EQ(geometry.cell_height, c.cell_height);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(framebuffer.palette[i], palette_table[i]) << i;
        if (c.height == 350) {   // the 2-colour mode has no background colour of its own
            EXPECT_EQ(framebuffer.rgb_of_index(0), vga_to_rgb(palette_table[0])) << "the background";
        }
        EXPECT_EQ(cell(3, 2), 9);
        EXPECT_EQ(game.score, before.score);
        EXPECT_EQ(game.piece_col, before.piece_col);
        EXPECT_EQ(game.high_score, 50000);
    }
}

TEST_F(ShellOutTest, TakesTheBestScoreFromTheFileAfterTheShell) {
    HighScoreTable file = table_with_best(900000, "Another copy", 800000);
    ASSERT_TRUE(write_high_score_file(new_scores_.c_str(), file));
    // The cases refer to entries of this copy and not of the live table, which shell_out changes.
    const HighScoreTable memory = high_scores;
    struct Case { const char* action; bool shell_available; int32_t high_score; const HighScoreEntry& first; };
    const Case cases[] = {
        {"replace", true, 900000, file.entries[0]},    // a better score written meanwhile
        {"delete", true, 50000, memory.entries[0]},    // no file: nothing read
        {"", false, 50000, memory.entries[0]},         // no shell: only a flash
    };
    for (const Case& c : cases) {
        // Each case starts from the same memory and the same file; the file has to be written
        // again because an earlier case deletes it.
        high_scores = memory;
        game.high_score = 50000;
        ASSERT_TRUE(write_high_score_file(score_path, memory));
        shell_does(c.action);
        // Must come after shell_does, which always sets the fixture script as the shell.
        if (!c.shell_available) watcher_->set_shell("");
        watcher_->calls = 0;

        shell_out();

        // One call even without a shell: shell_out asks the host in any case and learns from the
        // answer that nothing was started.
        EXPECT_EQ(watcher_->calls, 1) << c.action;
        EXPECT_EQ(watcher_->started, c.shell_available) << c.action;
        EXPECT_EQ(game.high_score, c.high_score) << c.action;
        EXPECT_TRUE(same_entry(high_scores.entries[0], c.first)) << c.action;
        // Only the first record is read; the rest waits for the next pass.
        for (int i = 1; i < 10; ++i) EXPECT_TRUE(same_entry(high_scores.entries[i], memory.entries[i])) << i;
        EXPECT_EQ(watcher_->display_mode(), tovlak::DisplayMode::ega_640x350);
    }
    EXPECT_TRUE(fs::exists(score_path)) << "the last case keeps the file";
}

// The best score stays as it was in memory, but coming back from the shell must not save it, or a
// file the user deleted on purpose would return.
TEST_F(ShellOutTest, ADeletedScoreFileIsNotWrittenAgainByTheShellOut) {
    shell_does("delete");
    shell_out();
    EXPECT_FALSE(fs::exists(score_path));
    EXPECT_EQ(game.high_score, 50000);
}

// F10 in an action piece's tick: the shell runs inside that tick and the
// piece goes on from where it was, to the same end as without F10.
class ActionShellOutTest : public ActionTest {};

TEST_F(ActionShellOutTest, F10DuringAnActionPieceResumesItsRun) {
    test_files::ScratchDir scratch{"shell"};
    score_path = (scratch / "TOVLAK.SCR").string();
    const fs::path new_scores = scratch / "new.scr";
    high_scores = table_with_best(50000, "Before", 40000);
    ASSERT_TRUE(write_high_score_file(score_path, high_scores));
    ASSERT_TRUE(write_high_score_file(new_scores.c_str(), table_with_best(777777, "Meanwhile", 1)));
    setenv("TOVLAK_TEST_SCORE_ACTION", "replace", 1);
    setenv("TOVLAK_TEST_SCORE_FILE", score_path.c_str(), 1);
    setenv("TOVLAK_TEST_NEW_SCORES", new_scores.c_str(), 1);

    // Plays the same row with or without F10 and returns the ending key, the row and the number of
    // key polls. The polls are taken as a difference because the counter also holds those made
    // before the piece started.
    auto run = [&](bool f10) {
        set_row(6, "G..AB..");
        game.high_score = 50000;
        if (f10) {
            host().set_shell(fixture_shell.string());
            key_at_tick(20, key_f10);
        }
        enter_at_row(6);
        const uint64_t polls_before = key_waiting_calls();
        const int16_t key = run_tovlak();
        return std::make_tuple(key, row_text(6, 8), key_waiting_calls() - polls_before);
    };
    const auto plain = run(false);
    // The run without a shell leaves the score alone, so the 777777 found later can only come from
    // the second run.
    EXPECT_EQ(game.high_score, 50000);
    // Gives the second run a fresh fixture. The framework's own TearDown at the end of the test
    // then pairs with this SetUp.
    TearDown();
    SetUp();
    const auto with_shell = run(true);

    EXPECT_EQ(std::get<0>(with_shell), key_f10);
    EXPECT_EQ(std::get<1>(with_shell), std::get<1>(plain));
    // The blocks of "G..AB.." end up side by side at the left; comparing with the text as well as
    // with the plain run catches a fault that both runs share.
    EXPECT_EQ(std::get<1>(with_shell), "GAB.....");
    // As many ticks as without the shell: the piece neither restarted nor
    // skipped a column.
    EXPECT_EQ(std::get<2>(with_shell), std::get<2>(plain));
    EXPECT_EQ(game.high_score, 777777);
    EXPECT_EQ(host().display_mode(), tovlak::DisplayMode::ega_640x350);
    unsetenv("TOVLAK_TEST_SCORE_ACTION");
}

// What the screen shows at the tick after the shell: the status bar with the
// best score from the file, the next piece's name, the stored blocks.
void expect_game_screen_rebuilt(int32_t high_score) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(high_score));
    // The width checked follows the number: 50000 covers columns 32 to 36, 777777 columns 32 to
    // 37.
    EXPECT_GT(lit_in_text(1, 32, 31 + static_cast<int>(std::strlen(digits)), 14), 0) << "high score";
    EXPECT_GT(lit_in_text(2, 1, 80), 0) << "frame line";
    EXPECT_GT(lit_in_text(geometry.bottom_row, 63, 71), 0) << "next piece's name";
    for (int r = 1; r <= field_rows; ++r)
        for (int c = 1; c <= last_completable_column; ++c)
            if (cell(r, c) > 0) {
                // A stored block's value is also its colour, so the screen can be compared with
                // the cell itself.
                EXPECT_EQ(cell_pixel(r, c), cell(r, c)) << r << "," << c;
            }
}

TEST_F(ShellOutTest, F10DuringAnOrdinaryPieceResumesOneColumnFurtherLeft) {
    ASSERT_TRUE(write_high_score_file(new_scores_.c_str(), table_with_best(777777, "Meanwhile", 1)));
    shell_does("replace");
    // Zero means that F10 has not been pressed yet; the hook uses this to tell its two stages
    // apart.
    int16_t col_at_f10 = 0, row_at_f10 = 0;
    bool checked = false;
    // The hook runs before each key poll. It first waits for a moving second piece at column 25
    // and presses F10, then does nothing while that key is unread, and at the first poll after the
    // shell checks the screen and presses Escape to end the game.
    watcher_->before_key_waiting = [&](uint64_t) {
        if (checked || watcher_->buffered_keystrokes()) return;
        // The second piece, well inside the arena: the first one has landed.
        if (!col_at_f10 && game.score > 0 && game.piece_col == 25 && game.rest_state == rest_moving) {
            col_at_f10 = game.piece_col;
            row_at_f10 = game.piece_row;
            watcher_->push_keystroke(key_f10);
        } else if (col_at_f10 && watcher_->calls == 1) {
            // The next tick: the piece stands where the F10 tick put it and
            // moves on from there.
            EXPECT_EQ(game.piece_col, col_at_f10 - 1);
            EXPECT_EQ(game.piece_row, row_at_f10);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    if (active_piece.matrix[r][k]) {
                        EXPECT_EQ(cell_pixel(row_at_f10 + r, col_at_f10 + k), game.piece_colour);
                    }
            expect_game_screen_rebuilt(777777);
            checked = true;
            watcher_->push_keystroke(key_escape);
        }
    };
    EXPECT_EQ(play_game(), key_escape);
    // The hook holds references to local variables of this test, so it is removed before they go.
    watcher_->before_key_waiting = nullptr;
    // Without this the test would pass even if the hook never reached its checks.
    EXPECT_TRUE(checked);
    EXPECT_EQ(watcher_->calls, 1);
    EXPECT_EQ(watcher_->mode_during_shell, tovlak::DisplayMode::text);
    EXPECT_EQ(game.high_score, 777777);
}

TEST_F(ActionShellOutTest, TheActionPieceReappearsAtItsNextCell) {
    test_files::ScratchDir scratch{"shell"};
    score_path = (scratch / "TOVLAK.SCR").string();
    high_scores = table_with_best(50000, "Before", 40000);
    ASSERT_TRUE(write_high_score_file(score_path, high_scores));
    setenv("TOVLAK_TEST_SCORE_ACTION", "", 1);
    host().set_shell(fixture_shell.string());
    set_row(6, "G..AB..");
    // Stored blocks away from the piece's row, so that the redraw check also covers blocks the
    // piece does not touch.
    set_row(9, "CCC");
    game.high_score = 50000;
    game.next_piece = 3;
    int poll = 0;
    bool checked = false;
    host().before_key_waiting = [&](uint64_t) {
        // Polls count from 0. The key is pushed before poll 20 is answered, the shell runs within
        // that tick, and poll 21 is the first look at the rebuilt screen.
        if (poll == 20) host().push_keystroke(key_f10);   // in the tick that targets column 13
        if (poll == 21) {
            EXPECT_FALSE(cell_empty_on_screen(6, 13)) << "the Tovlak at its next cell";
            EXPECT_TRUE(cell_empty_on_screen(6, 14)) << "nothing where it stood at F10";
            expect_game_screen_rebuilt(50000);
            checked = true;
        }
        ++poll;
    };
    enter_at_row(6);
    run_tovlak();
    EXPECT_TRUE(checked);
    EXPECT_EQ(row_text(6, 8), "GAB.....");
}
