#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "toolbox/home_folder.h"
#include "program/options.h"
#include "program/score_location.h"
#include "screens/high_scores.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

class ScoreLocationTest : public ::testing::Test {
protected:
    void TearDown() override {
        set_score_file_override("");
        set_score_directory("");
    }
    test_files::ScratchDir scratch_{"location"};
    const fs::path& dir_ = scratch_.path();
};

}  // namespace

TEST(ScoreLocation, UserDirectoryFollowsXdgDataHomeThenHome) {
    struct Case { const char* xdg; const char* home; const char* expected; };
    for (Case c : {Case{"/data", "/home/p", "/data/tovlak/"}, Case{nullptr, "/home/p", "/home/p/.local/share/tovlak/"},
                   Case{"", "/home/p", "/home/p/.local/share/tovlak/"},
                   Case{"relative/data", "/home/p", "/home/p/.local/share/tovlak/"},
                   Case{nullptr, nullptr, ""}, Case{nullptr, "not/absolute", ""}}) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(user_score_directory(c.xdg, c.home), c.expected);
    }
}

TEST(ScoreLocation, ExecutableDirectoryIsTheRealDirectoryOfThisProgram) {
    std::string directory = executable_directory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.front(), '/');
    EXPECT_EQ(directory.back(), '/');
    EXPECT_TRUE(fs::exists(directory + "tovlak_tests"));
}

TEST_F(ScoreLocationTest, ProgramDirectoryOnlyForADosCopysScoreFile) {
    // Whether the folder can be written decides nothing (root can write
    // every folder): only a TOVLAK.SCR already there, and not in a build
    // tree, whose scores live where the installed game keeps them.
    struct Case { const char* name; std::vector<const char*> holds; bool beside_program; };
    for (const Case& c : {Case{"plain", {}, false}, Case{"build", {build_tree_marker}, false},
                          Case{"build-with-old-scores", {build_tree_marker, "TOVLAK.SCR"}, false},
                          Case{"dos", {"TOVLAK.SCR"}, true}, Case{"other-file", {"TOVLAK.CFG"}, false}}) {
        SCOPED_TRACE(c.name);
        fs::path program = dir_ / c.name / "bin";
        fs::create_directories(program);
        for (const char* file : c.holds) test_files::write_file(program / file, "x");
        fs::path xdg = dir_ / c.name / "xdg";
        std::string chosen = choose_score_directory(program.string() + "/", xdg.c_str(), "/nonexistent");
        if (c.beside_program) {
            EXPECT_EQ(chosen, program.string() + "/");
            EXPECT_FALSE(fs::exists(xdg)) << "the user directory is made only when needed";
        } else {
            EXPECT_EQ(chosen, (xdg / "tovlak/").string());
            EXPECT_TRUE(fs::is_directory(xdg / "tovlak"));
        }
    }
    // A symlinked score file beside the program counts, even a dangling one.
    fs::create_directories(dir_ / "linked");
    fs::create_symlink(dir_ / "elsewhere.scr", dir_ / "linked/TOVLAK.SCR");
    EXPECT_EQ(choose_score_directory((dir_ / "linked/").string(), (dir_ / "xdg").c_str(), nullptr),
              (dir_ / "linked/").string());
}

TEST_F(ScoreLocationTest, UserDirectoryIsCreatedAndThereIsNoLastResort) {
    std::string program = (dir_ / "bin").string() + "/";
    EXPECT_EQ(choose_score_directory(program, (dir_ / "xdg/deep").c_str(), nullptr),
              (dir_ / "xdg/deep/tovlak/").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "xdg/deep/tovlak"));

    EXPECT_EQ(choose_score_directory(program, nullptr, (dir_ / "home").c_str()),
              (dir_ / "home/.local/share/tovlak/").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "home/.local/share/tovlak"));

    // Neither an absolute XDG_DATA_HOME nor an absolute HOME: no folder,
    // never the program's, which every user would share.
    EXPECT_EQ(choose_score_directory(program, "relative", "also/relative"), "");
}

TEST_F(ScoreLocationTest, ScoresOptionOverridesTheDirectory) {
    Options options;
    options.scores_path = (dir_ / "mine.scr").string();
    configure_score_location(options);
    build_score_path();
    EXPECT_EQ(score_path, options.scores_path);

    // Without the option: this test program is no build of the game (no
    // marker beside it), so the user directory.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
    configure_score_location(Options{});
    build_score_path();
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(score_path, (dir_ / "xdg/tovlak/TOVLAK.SCR").string());
}

TEST(ScoreLocation, TheBuildMarksItsTreeBesideTheProgram) {
    EXPECT_TRUE(fs::exists(fs::path(TOVLAK_BINARY).parent_path() / build_tree_marker));
}

// The real program, as a copy in three kinds of folder, started once: where
// its score file appears.
TEST_F(ScoreLocationTest, ProgramKeepsItsScoresWhereItsKindOfFolderSays) {
    const fs::path dos_file = test_files::source_path("tests/fixtures/dos_scores.scr");
    struct Case { const char* name; const char* folder; bool marker; bool dos; const char* expected; };
    for (Case c : {Case{"installed", "usr/bin", false, false, "xdg/tovlak/TOVLAK.SCR"},
                   Case{"home-prefix", "home/.local/bin", false, false, "xdg/tovlak/TOVLAK.SCR"},
                   Case{"build-tree", "build", true, false, "xdg/tovlak/TOVLAK.SCR"},
                   Case{"dos-copy", "games/tovlak", false, true, "games/tovlak/TOVLAK.SCR"}}) {
        SCOPED_TRACE(c.name);
        const fs::path root = dir_ / c.name, folder = root / c.folder;
        fs::create_directories(folder);
        // A hard link: /proc/self/exe then names this folder.
        fs::create_hard_link(TOVLAK_BINARY, folder / "tovlak");
        if (c.marker) test_files::write_file(folder / build_tree_marker, "build\n");
        if (c.dos) fs::copy_file(dos_file, folder / "TOVLAK.SCR");

        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
            setenv("HOME", (root / "home").c_str(), 1);
            execl((folder / "tovlak").c_str(), "tovlak", "--headless", "--until", "1", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename() == "TOVLAK.SCR") found.push_back(fs::relative(e.path(), root).string());
        EXPECT_EQ(found, std::vector<std::string>{c.expected});
        if (c.dos) {
            EXPECT_EQ(test_files::read_file(dos_file), test_files::read_file(folder / "TOVLAK.SCR"))
                << "the DOS file is read, not replaced";
        }
    }
}

// Without a usable HOME (unset, empty, or relative, which would depend on
// the current folder) the home folder is the one the password database
// gives, and never the program's folder, which every user would share.
TEST(ScoreLocation, WithoutAUsableHomeThePasswordDatabasesHome) {
    const char* old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    const std::string own = getpwuid(getuid())->pw_dir;
    setenv("HOME", "/home/somebody", 1);
    EXPECT_EQ(tovlak::home_folder(), "/home/somebody");
    for (const char* home : {"", "relative/home", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(home ? home : "(unset)");
        if (home) setenv("HOME", home, 1);
        else unsetenv("HOME");
        EXPECT_EQ(tovlak::home_folder(), own);
    }
    if (old) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
}

// The real program outside a build tree, started with no usable HOME by a
// user whose home in the password database cannot take a score file
// (`nobody`'s, when the tests run as root): the table is kept in memory, it
// says so, and no score file appears beside the program.
TEST_F(ScoreLocationTest, WithoutAHomeForTheScoresNothingIsKeptBesideTheProgram) {
    if (geteuid() != 0) return;  // the user running the tests has a home of their own
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path folder = dir_ / "games";
    fs::create_directories(folder);
    fs::copy_file(TOVLAK_BINARY, folder / "tovlak");
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    const std::string nobody_home = getpwuid(65534)->pw_dir;
    for (const char* home : {"", "relative/home", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(home ? home : "(unset)");
        const fs::path err = dir_ / "stderr.txt";
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(fd, 2);
            unsetenv("XDG_DATA_HOME");
            if (home) setenv("HOME", home, 1);
            else unsetenv("HOME");
            if (chdir(folder.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(126);
            execl((folder / "tovlak").c_str(), "tovlak", "--headless", "--until", "1000", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "TOVLAK.SCR"))) << "beside the program";
        const std::string in_home = nobody_home + "/.local/share/tovlak/TOVLAK.SCR";
        if (!fs::exists(in_home)) {
            EXPECT_EQ(test_files::read_file(err), "tovlak: cannot use the score file " + in_home +
                                                      ": No such file or directory; the scores are kept in memory only\n");
        }
    }
}
