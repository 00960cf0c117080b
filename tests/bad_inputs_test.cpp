// The score file and the settings file under attack: odd file types, paths,
// links and names. Each case says what the program prints and how it ends,
// and checks afterwards that the data it was handed is there byte for byte.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/constants.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "host/window_config.h"
#include "platform/text_screen.h"
#include "program/score_location.h"
#include "screen_text.h"
#include "screens/game_over.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "test_files.h"

namespace fs = std::filesystem;
using test_files::read_file;
using test_files::source_path;
using test_files::write_file;

namespace {

std::string dos_file() { return read_file(source_path("tests/fixtures/dos_scores.scr")); }

// One entry as lstat sees it: type and mode, owner, device, and for a
// regular file its bytes, for a link where it points.
std::string entry_state(const fs::path& p) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return "missing";
    std::string out = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_rdev);
    if (S_ISREG(st.st_mode)) out.append(" ").append(read_file(p));
    if (S_ISLNK(st.st_mode)) out.append(" -> ").append(fs::read_symlink(p).string());
    return out;
}

// What a folder holds, recursively, without following links.
std::string snapshot(const fs::path& root, const std::string& prefix = "") {
    std::vector<fs::path> entries;
    for (auto& e : fs::directory_iterator(root)) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const auto& p : entries) {
        const std::string name = prefix + p.filename().string();
        out += name + " " + entry_state(p) + "\n";
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) out += snapshot(p, name + "/");
    }
    return out;
}

std::string score_message(const std::string& path, const std::string& why) {
    return "tovlak: cannot use the score file " + path + ": " + why + "; the scores are kept in memory only\n";
}

struct ProgramRun {
    int status = -1;       // exit status; -1 when it did not end in time
    std::string stderr_text;
};

// The real program on a score file, headless, through start-up, the title
// pages and the high-score page; as `nobody` when asked and running as root.
ProgramRun run_program(const std::string& scores, bool as_nobody) {
    char err_name[] = "/tmp/tovlak-bad-stderr-XXXXXX";
    int err = mkstemp(err_name);
    ProgramRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        if (as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        execl(TOVLAK_BINARY, TOVLAK_BINARY, "--headless", "--scores", scores.c_str(), "--until", "60000",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pidfd, POLLIN, 0};
    bool ended = poll(&p, 1, 10000) > 0;
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pidfd);
    if (ended && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.stderr_text = read_file(err_name);
    close(err);
    unlink(err_name);
    return run;
}

class BadInputsTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        fs::create_directories(dir_ / "game");
        fs::create_directories(dir_ / "elsewhere");
        high_scores = default_high_scores;
        score_save_step_hook = nullptr;
    }
    void TearDown() override {
        set_score_file_override("");
        score_file_in_use = true;
        HeadlessTest::TearDown();
    }
    const test_files::ScratchDir scratch_{"bad-inputs"};
    const fs::path dir_ = scratch_.path();
};

// A score file as the player left it, and what the program must do with it.
struct ScoreCase {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& file)> make;
    std::string why;  // the reason in the message; empty for none
    bool as_nobody = false;
};

std::vector<ScoreCase> unusable_score_files() {
    return {
        {"fifo", [](const fs::path&, const fs::path& f) { mkfifo(f.c_str(), 0644); }, "not a regular file"},
        {"folder",
         [](const fs::path&, const fs::path& f) {
             fs::create_directory(f);
             write_file(f / "keep", "kept");
         },
         "not a regular file"},
        {"link to a device", [](const fs::path&, const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"unreadable, another user's",
         [](const fs::path& dir, const fs::path& f) {
             write_file(f, dos_file());
             fs::permissions(f, fs::perms::none);
             // The folder itself could be written by the player.
             fs::permissions(dir, fs::perms::all);
             fs::permissions(dir.parent_path(), fs::perms::all);
         },
         "Permission denied", true},
        {"loop of links",
         [](const fs::path& dir, const fs::path& f) {
             fs::create_symlink(dir / "other.scr", f);
             fs::create_symlink(f, dir / "other.scr");
         },
         "Too many levels of symbolic links"},
    };
}

}  // namespace

TEST_F(BadInputsTest, ScoreFilesThatCannotBeUsedAreLeftAsTheyAre) {
    for (const ScoreCase& c : unusable_score_files()) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / "game", file = folder / "TOVLAK.SCR";
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(folder, file);
        const std::string before = snapshot(dir_), dev_zero = entry_state("/dev/zero");
        ProgramRun run = run_program(file.string(), c.as_nobody);
        EXPECT_EQ(run.status, 0) << "it plays on (-1: it hung)";
        EXPECT_EQ(run.stderr_text, score_message(file.string(), c.why)) << "said once";
        EXPECT_EQ(snapshot(dir_), before);
        EXPECT_EQ(entry_state("/dev/zero"), dev_zero);
        fs::permissions(folder, fs::perms::owner_all);
    }
}

TEST_F(BadInputsTest, ScorePathsOfAnyLength) {
    // 200-character folder names: a path far beyond 255 bytes works, and
    // nothing appears where a path cut at 255 bytes would point.
    const std::string a(200, 'a'), b(200, 'b');
    fs::create_directories(dir_ / a / b);
    const std::string longer = (dir_ / a / b / "TOVLAK.SCR").string();
    const std::string before = snapshot(dir_);
    ProgramRun run = run_program(longer, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stderr_text, "");
    EXPECT_EQ(read_file(longer).size(), 460u) << "the missing file was created with the default table";
    EXPECT_FALSE(fs::exists(longer.substr(0, 255)));

    // A path the system refuses: said, and no file anywhere.
    fs::remove(longer);
    std::string too_long = dir_.string();
    while (too_long.size() < 5000) too_long += "/" + a;
    too_long += "/TOVLAK.SCR";
    run = run_program(too_long, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stderr_text, score_message(too_long, "File name too long"));
    EXPECT_EQ(snapshot(dir_), before);

    // A path through a regular file.
    write_file(dir_ / "plain", "plain");
    const std::string through = (dir_ / "plain/TOVLAK.SCR").string();
    const std::string with_plain = snapshot(dir_);
    run = run_program(through, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stderr_text, score_message(through, "Not a directory"));
    EXPECT_EQ(snapshot(dir_), with_plain);
}

TEST_F(BadInputsTest, GameOverOnAScoreFileThatCannotBeUsedKeepsTheEntryInMemory) {
    int index = 0;
    for (const ScoreCase& c : unusable_score_files()) {
        if (c.as_nobody && geteuid() == 0) continue;  // root reads any file
        SCOPED_TRACE(c.name);
        // A folder of its own: each path is reported once in a run.
        const fs::path folder = dir_ / ("game" + std::to_string(index++)), file = folder / "TOVLAK.SCR";
        fs::create_directories(folder);
        c.make(folder, file);
        start(adapter_vga);
        high_scores = default_high_scores;
        set_score_file_override(file.c_str());
        build_score_path();
        const std::string before = snapshot(dir_);

        testing::internal::CaptureStderr();
        load_high_scores();
        game.score = 123456;
        game.level = 4;
        host().schedule_key(host().now_us() / 1000 + 100, 'Z');
        host().schedule_key(host().now_us() / 1000 + 200, key_enter);
        EXPECT_EQ(run_game_over(), key_enter);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), score_message(file.string(), c.why)) << "said once";
        EXPECT_STREQ(high_scores.entries[0].name, "Z");
        EXPECT_EQ(high_scores.entries[0].score, 123456);
        EXPECT_EQ(game.high_score, 123456);
        EXPECT_EQ(snapshot(dir_), before);
    }
}

TEST_F(BadInputsTest, LinksAndPlantedFilesAroundTheScoreFile) {
    const fs::path folder = dir_ / "game", file = folder / "TOVLAK.SCR";
    const fs::path target = dir_ / "elsewhere/real.scr", victim = dir_ / "elsewhere/victim";
    struct Case {
        const char* name;
        std::function<void()> make;
        fs::path saved_into;  // where the new table must be
    };
    const Case cases[] = {
        {"symlinked score file", [&] { fs::create_symlink(target, file); }, target},
        {"relative symlink", [&] { fs::create_symlink("../elsewhere/real.scr", file); }, target},
        {"chain of two links",
         [&] {
             fs::create_symlink(target, dir_ / "elsewhere/middle");
             fs::create_symlink(dir_ / "elsewhere/middle", file);
         },
         target},
        {"planted temporary link", [&] {
             write_file(file, dos_file());
             fs::create_symlink(victim, folder / "TOVLAK.SCR.tmp");
         }, file},
        {"leftover temporary file", [&] {
             write_file(file, dos_file());
             write_file(folder / "TOVLAK.SCR.tmp", "half a table");
         }, file},
        {"planted link at the target's temporary name", [&] {
             fs::create_symlink(target, file);
             fs::create_symlink(victim, dir_ / "elsewhere/real.scr.tmp");
         }, target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& f : {folder, dir_ / "elsewhere"}) {
            fs::remove_all(f);
            fs::create_directories(f);
        }
        write_file(target, dos_file());
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        write_file(victim, "victim");
        c.make();
        const bool link = fs::is_symlink(file);
        const fs::path link_to = link ? fs::read_symlink(file) : fs::path();

        start(adapter_vga);
        high_scores = default_high_scores;
        set_score_file_override(file.c_str());
        build_score_path();
        testing::internal::CaptureStderr();
        load_high_scores();
        ASSERT_EQ(high_scores.entries[1].score, 150000) << "the DOS table was read through the link";
        game.score = 99999999;
        game.level = 9;
        host().schedule_key(host().now_us() / 1000 + 100, 'L');
        host().schedule_key(host().now_us() / 1000 + 200, key_enter);
        EXPECT_EQ(run_game_over(), key_enter);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        HighScoreTable saved{};
        const std::string bytes = read_file(c.saved_into);
        ASSERT_EQ(bytes.size(), 460u);
        decode_high_scores(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), saved, 10);
        EXPECT_STREQ(saved.entries[0].name, "L");
        EXPECT_EQ(fs::is_symlink(file), link) << "a link stays a link";
        if (link) {
            EXPECT_EQ(fs::read_symlink(file), link_to);
        }
        EXPECT_EQ(read_file(victim), "victim") << "no link was followed into another file";
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "TOVLAK.SCR.tmp")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "elsewhere/real.scr.tmp")));
        if (c.saved_into == target) {
            EXPECT_EQ(fs::status(target).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
                << "the target keeps its permissions";
        }
    }
}

TEST_F(BadInputsTest, DanglingLinkCreatesItsTarget) {
    const fs::path file = dir_ / "game/TOVLAK.SCR", target = dir_ / "elsewhere/new.scr";
    fs::create_symlink(target, file);
    ProgramRun run = run_program(file.string(), false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stderr_text, "");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_file(target).size(), 460u);
}

TEST_F(BadInputsTest, NamesWithControlBytesAreDrawnNotObeyed) {
    // Line feeds, a carriage return, a backspace, a bell, an escape and a
    // form feed in names: the table shows them as glyphs, each on its own
    // row, and the status bar stays where it is.
    std::string bytes = dos_file();
    const std::string names[] = {std::string(28, '\n'), "a\rb\bc\x07\x1B[2J\f", std::string(39, '\n')};
    for (int i = 0; i < 3; ++i) {
        std::string name = names[i];
        name.resize(40, '\0');
        bytes.replace(static_cast<size_t>(i) * 46, 40, name);
    }
    const fs::path file = dir_ / "game/TOVLAK.SCR";
    write_file(file, bytes);
    set_score_file_override(file.c_str());
    build_score_path();
    load_high_scores();
    set_text_position(1, 1);
    output_text("status row");
    const std::vector<uint8_t> status_rows(framebuffer.pixels.begin(), framebuffer.pixels.begin() + 2 * 14 * 640);
    show_high_scores();

    EXPECT_EQ(std::vector<uint8_t>(framebuffer.pixels.begin(), framebuffer.pixels.begin() + 2 * 14 * 640),
              status_rows)
        << "the screen did not scroll";
    EXPECT_EQ(text_at(8, 20, 28), std::string(28, '\n')) << "each line feed is its glyph";
    EXPECT_EQ(text_at(9, 20, 11), "a\rb\bc\x07\x1B[2J\f");
    EXPECT_EQ(text_at(10, 20, 39), std::string(39, '\n'));
    EXPECT_EQ(text_at(11, 20, 39).substr(0, 7), "ABCDEFG") << "the next row is in its place";
    EXPECT_EQ(text_at(17, 20, 10), "Last Place");
    EXPECT_EQ(text_row(), 17) << "the cursor stays on the last name's row";
    EXPECT_EQ(read_file(file), bytes);
}

TEST_F(BadInputsTest, SettingsFilesThatCannotBeReadGiveTheDefaultsAtOnce) {
    const fs::path conf = dir_ / "tovlak.conf";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;  // on stderr
        int volume = 50;      // what the settings come to (50: the default)
    };
    const std::string ignoring = "tovlak: ignoring the settings file " + conf.string() + ": ";
    std::string big = "volume = 7\n" + std::string(20000, '#') + "\nvolume = 9\n";
    const Case cases[] = {
        {"fifo", [&] { mkfifo(conf.c_str(), 0644); }, ignoring + "not a regular file\n"},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", conf); }, ignoring + "not a regular file\n"},
        {"folder", [&] { fs::create_directory(conf); }, ignoring + "not a regular file\n"},
        {"loop of links", [&] { fs::create_symlink(conf, conf); }, ignoring + "Too many levels of symbolic links\n"},
        {"bigger than any settings", [&] { write_file(conf, big); }, "", 7},
        {"missing", [] {}, "", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(conf);
        c.make();
        const std::string before = snapshot(dir_);
        // In a child, so that a hang or a flood of memory ends the case.
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 2);
            tovlak::WindowConfig got = tovlak::load_window_config(conf.string());
            _exit(!got.fullscreen && got.volume == c.volume ? 0 : 1);
        }
        close(out[1]);
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        pollfd p{pidfd, POLLIN, 0};
        const bool ended = poll(&p, 1, 5000) > 0;
        if (!ended) kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        close(pidfd);
        char buffer[4096];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        close(out[0]);
        EXPECT_TRUE(ended) << "it hung";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not the expected settings";
        EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), c.message);
        EXPECT_EQ(snapshot(dir_), before);
    }
}

TEST_F(BadInputsTest, SettingsAreSavedIntoALinksTargetAndNeverThroughAPlantedLink) {
    const fs::path conf = dir_ / "game/tovlak.conf", target = dir_ / "elsewhere/tovlak.conf";
    const fs::path victim = dir_ / "elsewhere/victim";
    tovlak::WindowConfig wanted;
    wanted.fullscreen = true;
    wanted.volume = 12;
    struct Case {
        const char* name;
        std::function<void()> make;
        fs::path saved_into;
        bool saved;
    };
    const Case cases[] = {
        {"symlinked settings", [&] { fs::create_symlink(target, conf); }, target, true},
        {"planted link at the temporary name", [&] { fs::create_symlink(victim, dir_ / "game/tovlak.conf.new"); },
         conf, true},
        {"leftover temporary file", [&] { write_file(dir_ / "game/tovlak.conf.new", "volume = 1"); }, conf, true},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", conf); }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& f : {dir_ / "game", dir_ / "elsewhere"}) {
            fs::remove_all(f);
            fs::create_directories(f);
        }
        write_file(target, "volume = 80\n");
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        write_file(victim, "victim");
        c.make();
        const std::string dev_zero = entry_state("/dev/zero");
        EXPECT_EQ(tovlak::save_window_config(conf.string(), wanted), c.saved);
        if (c.saved) {
            EXPECT_EQ(read_file(c.saved_into), tovlak::format_window_config(wanted));
            EXPECT_EQ(tovlak::load_window_config(conf.string()), wanted);
        }
        EXPECT_EQ(read_file(victim), "victim");
        EXPECT_EQ(entry_state("/dev/zero"), dev_zero);
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "game/tovlak.conf.new")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "elsewhere/tovlak.conf.new")));
    }
}

// A full disk, as a limit of zero bytes on the files the saving process
// writes: the save fails, the old file stays and no temporary file is left.
TEST_F(BadInputsTest, SavesOnAFullDiskLeaveTheOldFileAndNoOther) {
    const fs::path scores = dir_ / "game/TOVLAK.SCR", conf = dir_ / "game/tovlak.conf";
    write_file(scores, dos_file());
    write_file(conf, "volume = 80\n");
    const std::string before = snapshot(dir_);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        std::string error;
        tovlak::WindowConfig config;
        config.volume = 5;
        const bool scores_saved = write_high_score_file(scores.string(), default_high_scores, &error);
        const bool said_why = error.find("File too large") != std::string::npos;
        const bool conf_saved = tovlak::save_window_config(conf.string(), config);
        _exit(!scores_saved && said_why && !conf_saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "both saves failed, the score save saying why";
    EXPECT_EQ(snapshot(dir_), before);
}
