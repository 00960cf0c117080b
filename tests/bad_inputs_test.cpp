// The score file and the settings file under attack: odd file types, paths,
// links and names. Each case says what the program prints and how it ends,
// and checks afterwards that the data it was handed is there byte for byte.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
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
#include <thread>
#include <vector>

#include "game/constants.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "program/window_config.h"
#include "platform/text_screen.h"
#include "program/score_location.h"
#include "program/startup.h"
#include "screen_text.h"
#include "screens/game_over.h"
#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "test_files.h"

extern char** environ;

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

// The user the player's files belong to in these tests: `nobody` when the
// tests run as root (who may read and write any file), else the user
// running them.
uid_t player() { return geteuid() == 0 ? 65534 : geteuid(); }

// The program where the player can run it. The build tree may lie in a
// folder only its owner can enter (a clone in root's home), so a run as
// another user runs a copy in a folder of this test's, open to all.
const std::string& program_for_the_player() {
    static const test_files::ScratchDir folder("program");
    static const std::string copy = [] {
        if (player() == geteuid()) return std::string(TOVLAK_BINARY);
        const fs::path path = folder / "tovlak";
        fs::copy_file(TOVLAK_BINARY, path);
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        return path.string();
    }();
    return copy;
}

// The real program with these arguments and environment settings, as the
// player when asked; standard error kept, a run of more than 20 s ended.
ProgramRun run_as(const std::vector<std::string>& arguments, bool as_player,
                  const std::vector<std::string>& environment = {}) {
    char err_name[] = "/tmp/tovlak-bad-stderr-XXXXXX";
    int err = mkstemp(err_name);
    ProgramRun run;
    std::vector<std::string> args{as_player ? program_for_the_player() : std::string(TOVLAK_BINARY)};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // All made before the fork: runs may start from two threads at once.
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const bool change_user = as_player && player() != geteuid();
    const uid_t user = player();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        if (change_user && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pidfd, POLLIN, 0};
    bool ended = poll(&p, 1, 20000) > 0;
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pidfd);
    if (ended && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.stderr_text = read_file(err_name);
    close(err);
    unlink(err_name);
    // 127: the player could not reach the program at all.
    EXPECT_NE(run.status, 127) << args[0] << " cannot be run as user " << player()
                               << ": the temporary folder (TMPDIR) must be one every user may enter";
    return run;
}

// The real program on a score file, headless, through start-up, the title
// pages and the high-score page; as the player when asked.
ProgramRun run_program(const std::string& scores, bool as_player) {
    return run_as({"--headless", "--scores", scores, "--until", "60000"}, as_player);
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

// Files the player may not write, and a score folder the player may not
// read (so that no lock on the folder is possible), run as the player: each
// file is byte for byte as it was and said once, and two copies saving into
// the folder at once both keep their entries.
TEST_F(BadInputsTest, FilesThePlayerMayNotWriteAreLeftAsTheyAreAndAFolderWithoutReadingLosesNothing) {
    const fs::path home = dir_ / "player";
    fs::create_directories(home / "tovlak");
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    auto typing = [](const std::string& name) {
        std::string keys = "500 Space\n";
        int64_t at = 600000;
        for (char c : name) keys += std::to_string(at++) + " " + c + "\n";
        return keys + std::to_string(at) + " Enter\n600500 Esc\n";
    };
    auto owned = [](const fs::path& p) { EXPECT_EQ(lchown(p.c_str(), player(), player()), 0) << p; };
    const HighScoreTable low = [] {
        HighScoreTable t = default_high_scores;
        for (int i = 0; i < 10; ++i) t.entries[i].score = 10 - i;
        return t;
    }();
    const fs::path scores = home / "TOVLAK.SCR", conf = home / "tovlak/tovlak.conf";
    write_file(home / "ann.keys", typing("Ann"));
    write_file(home / "bob.keys", typing("Bob"));
    // A replay that ends at its first key, for a window run that saves the
    // settings (--volume differs from the file's) and nothing else.
    write_file(home / "esc.replay", "tovlak-replay 1\nadapter vga\ncalendar 1766400000\nmode game\nkey 1 27\n");
    for (const fs::path& p : {home, home / "tovlak", home / "ann.keys", home / "bob.keys", home / "esc.replay"}) owned(p);
    auto headless_game = [&](const char* keys) {
        return std::vector<std::string>{"--headless", "--scores", scores.string(), "--calendar", "1766400000",
                                        "--keys", (home / keys).string(), "--until", "700000"};
    };
    const std::vector<std::string> window_env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                              "XDG_CONFIG_HOME=" + home.string()};
    const std::vector<std::string> window_replay{"--replay", (home / "esc.replay").string(), "--volume", "30"};
    const std::string settings_left = "; it is left as it is, and settings changed now are kept for this run only\n";

    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<std::string()> run;  // what the program said
        std::function<std::string()> expected;
    };
    const Case cases[] = {
        {"score file of mode 0444",
         [&] {
             ASSERT_TRUE(write_high_score_file(scores.string(), low));
             owned(scores);
             fs::permissions(scores, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         [&] {
             ProgramRun r = run_as(headless_game("ann.keys"), true);
             EXPECT_EQ(r.status, 0);
             return r.stderr_text;
         },
         [&] { return score_message(scores.string(), "Permission denied"); }},
        {"settings file of mode 0200",
         [&] {
             write_file(conf, "key_slam = Right Ctrl\nvolume = 20\n");
             owned(conf);
             fs::permissions(conf, fs::perms::owner_write);
         },
         [&] {
             ProgramRun r = run_as(window_replay, true, window_env);
             EXPECT_EQ(r.status, 0);
             return r.stderr_text;
         },
         [&] { return "tovlak: ignoring the settings file " + conf.string() + ": Permission denied" + settings_left; }},
        {"settings file of mode 0444",
         [&] {
             write_file(conf, "key_slam = Right Ctrl\nvolume = 20\n");
             owned(conf);
             fs::permissions(conf, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         [&] {
             ProgramRun r = run_as(window_replay, true, window_env);
             EXPECT_EQ(r.status, 0);
             return r.stderr_text;
         },
         [&] { return "tovlak: cannot save the settings in " + conf.string() + ": Permission denied\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& p : {scores, conf}) fs::remove(p);
        c.make();
        const std::string before = snapshot(home);
        EXPECT_EQ(c.run(), c.expected()) << "said once";
        EXPECT_EQ(snapshot(home), before) << "every file as it was";
    }

    // Mode 0333: the player may create, rename and remove files in the
    // folder, but not read it, so no lock can be taken on the folder.
    SCOPED_TRACE("score folder of mode 0333, two copies at once");
    fs::remove(scores);
    int lost = 0;
    for (int round = 0; round < 20; ++round) {
        fs::permissions(home, fs::perms::owner_all);
        ASSERT_TRUE(write_high_score_file(scores.string(), low));
        owned(scores);
        fs::permissions(home, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                                  fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
        ProgramRun runs[2];
        std::thread other([&] { runs[1] = run_as(headless_game("bob.keys"), true); });
        runs[0] = run_as(headless_game("ann.keys"), true);
        other.join();
        fs::permissions(home, fs::perms::owner_all);
        for (const ProgramRun& r : runs) {
            EXPECT_EQ(r.status, 0) << "round " << round;
            EXPECT_EQ(r.stderr_text, "") << "round " << round;
        }
        HighScoreTable saved{};
        const std::string bytes = read_file(scores);
        decode_high_scores(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), saved, 10);
        int found = 0;
        for (const HighScoreEntry& e : saved.entries)
            found += std::strcmp(e.name, "Ann") == 0 || std::strcmp(e.name, "Bob") == 0;
        lost += found != 2;
        EXPECT_FALSE(fs::exists(scores.string() + ".tmp")) << "round " << round;
    }
    EXPECT_EQ(lost, 0) << "rounds that lost an entry, of 20";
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

    // Names up to the longest a folder holds: the save's temporary name
    // fits beside each of them.
    for (size_t length : {250, 251, 252, 255}) {
        SCOPED_TRACE(length);
        const fs::path folder = dir_ / ("names" + std::to_string(length)), file = folder / std::string(length, 'S');
        fs::create_directories(folder);
        HighScoreTable low = default_high_scores;
        for (int i = 0; i < 10; ++i) low.entries[i].score = 10 - i;
        ASSERT_TRUE(write_high_score_file(file.string(), low));
        write_file(dir_ / "name.keys", "500 Space\n600000 N\n600001 Enter\n600500 Esc\n");
        run = run_as({"--headless", "--scores", file.string(), "--keys", (dir_ / "name.keys").string(), "--until",
                      "700000"},
                     false);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.stderr_text, "");
        HighScoreTable saved{};
        const std::string bytes = read_file(file);
        decode_high_scores(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), saved, 10);
        EXPECT_STREQ(saved.entries[0].name, "N");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no other file";
    }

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

// A score file that could not take the new entry (here a full disk) is
// said once and left alone for the rest of the run: the next pass does not
// read it again over the table in memory, which keeps the entry, as said.
TEST_F(BadInputsTest, AnEntryThatCouldNotBeSavedStaysInMemoryForTheRun) {
    const fs::path file = dir_ / "game/TOVLAK.SCR";
    HighScoreTable low = default_high_scores;
    for (int i = 0; i < 10; ++i) low.entries[i].score = 10 - i;
    ASSERT_TRUE(write_high_score_file(file.string(), low));
    const std::string before = read_file(file);
    start(adapter_vga);
    set_score_file_override(file.c_str());
    build_score_path();
    load_high_scores();
    score_save_step_hook = [](ScoreSaveStep step) { return step != ScoreSaveStep::write; };
    testing::internal::CaptureStderr();
    game.score = 4321;
    game.level = 2;
    host().schedule_key(host().now_us() / 1000 + 100, 'M');
    host().schedule_key(host().now_us() / 1000 + 200, key_enter);
    EXPECT_EQ(run_game_over(), key_enter);
    score_save_step_hook = nullptr;
    prepare_pass();
    read_first_high_score_record();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              score_message(file.string(), "cannot write: Input/output error")) << "said once";
    EXPECT_STREQ(high_scores.entries[0].name, "M") << "the entry is still in the table";
    EXPECT_EQ(game.high_score, 4321);
    EXPECT_EQ(read_file(file), before);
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

// A settings file that cannot be read whole gives the defaults at once, is
// said once, and is left as it is: the settings changed in the run are not
// saved over it.
TEST_F(BadInputsTest, SettingsFilesThatCannotBeReadGiveTheDefaultsAtOnceAndAreLeftAlone) {
    const fs::path conf = dir_ / "tovlak.conf";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;  // on stderr
        int volume = 50;      // what the settings come to (50: the default)
    };
    const std::string ignoring = "tovlak: ignoring the settings file " + conf.string() + ": ";
    const std::string left_alone = "; it is left as it is, and settings changed now are kept for this run only\n";
    std::string big = "volume = 7\n" + std::string(20000, '#') + "\nvolume = 9\nkey_slam = W\n";
    const Case cases[] = {
        {"fifo", [&] { mkfifo(conf.c_str(), 0644); }, ignoring + "not a regular file" + left_alone},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", conf); }, ignoring + "not a regular file" + left_alone},
        {"folder", [&] { fs::create_directory(conf); }, ignoring + "not a regular file" + left_alone},
        {"loop of links", [&] { fs::create_symlink(conf, conf); },
         ignoring + "Too many levels of symbolic links" + left_alone},
        {"longer than the read limit", [&] { write_file(conf, big); },
         "tovlak: the settings file " + conf.string() +
             " is longer than 16384 bytes: only its start is read, and it is left as it is; settings changed now "
             "are kept for this run only\n",
         7},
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
            const bool as_expected = !got.fullscreen && got.volume == c.volume;
            got.volume = 33;
            _exit(as_expected && !tovlak::save_window_config(conf.string(), got) ? 0 : 1);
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
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not the expected settings, or saved";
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
        {"planted link at the temporary name",
         [&] {
             write_file(conf, "volume = 3\n");
             fs::create_symlink(victim, dir_ / "game/tovlak.conf.new");
         },
         conf, true},
        {"leftover temporary file",
         [&] {
             write_file(conf, "volume = 3\n");
             write_file(dir_ / "game/tovlak.conf.new", "volume = 1");
         },
         conf, true},
        // A new file is linked in place whole: the temporary name is not
        // used, and what lies there stays as it was.
        {"planted link beside a new settings file",
         [&] { fs::create_symlink(victim, dir_ / "game/tovlak.conf.new"); }, conf, true},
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
        const std::string planted = entry_state(dir_ / "game/tovlak.conf.new");
        const bool new_file = !fs::exists(fs::symlink_status(conf));
        EXPECT_EQ(tovlak::save_window_config(conf.string(), wanted), c.saved);
        if (c.saved) {
            EXPECT_EQ(read_file(c.saved_into), tovlak::format_window_config(wanted));
            EXPECT_EQ(tovlak::load_window_config(conf.string()), wanted);
        }
        EXPECT_EQ(read_file(victim), "victim");
        EXPECT_EQ(entry_state("/dev/zero"), dev_zero);
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        if (new_file) EXPECT_EQ(entry_state(dir_ / "game/tovlak.conf.new"), planted);
        else EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "game/tovlak.conf.new")));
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
        const bool conf_saved = tovlak::save_window_config(conf.string(), config, &error);
        const bool conf_said_why = error.find("File too large") != std::string::npos;
        _exit(!scores_saved && said_why && !conf_saved && conf_said_why ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "both saves failed, each saying why";
    EXPECT_EQ(snapshot(dir_), before);

    // The program in its window (the dummy video driver) on a full disk:
    // the settings it could not save are said once. Its standard error is a
    // pipe, which the limit does not touch.
    fs::create_directories(dir_ / "config/tovlak");
    write_file(dir_ / "config/tovlak/tovlak.conf", "volume = 80\n");
    write_file(dir_ / "esc.replay", "tovlak-replay 1\nadapter vga\ncalendar 1766400000\nmode game\nkey 1 27\n");
    const std::string with_config = snapshot(dir_);
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const std::string config_home = "XDG_CONFIG_HOME=" + (dir_ / "config").string();
    const std::string replay = (dir_ / "esc.replay").string();
    pid = fork();
    if (pid == 0) {
        dup2(errors[1], 2);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        putenv(const_cast<char*>("SDL_VIDEODRIVER=dummy"));
        putenv(const_cast<char*>("SDL_AUDIODRIVER=dummy"));
        putenv(const_cast<char*>(config_home.c_str()));
        execl(TOVLAK_BINARY, TOVLAK_BINARY, "--replay", replay.c_str(), "--volume", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    close(errors[0]);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said, "tovlak: cannot save the settings in " + (dir_ / "config/tovlak/tovlak.conf").string() +
                        ": cannot write: File too large\n");
    EXPECT_EQ(snapshot(dir_), with_config);
}
