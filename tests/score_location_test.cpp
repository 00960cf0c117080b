#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "program/options.h"
#include "program/score_location.h"
#include "screens/high_scores.h"

namespace fs = std::filesystem;

namespace {

class ScoreLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/tovlak-location-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        set_score_file_override("");
        set_score_directory("");
        fs::remove_all(dir_);
    }
    fs::path dir_;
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

TEST_F(ScoreLocationTest, WritableProgramDirectoryIsUsed) {
    std::string program = dir_.string() + "/";
    EXPECT_EQ(choose_score_directory(program, (dir_ / "xdg").c_str(), "/nonexistent"), program);
    EXPECT_FALSE(fs::exists(dir_ / "xdg")) << "the user directory is made only when needed";
}

TEST_F(ScoreLocationTest, UnwritableProgramDirectoryFallsBackToTheCreatedUserDirectory) {
    // A path through a regular file can be written by nobody, root included.
    std::ofstream(dir_ / "file") << "x";
    std::string program = (dir_ / "file").string() + "/";

    EXPECT_EQ(choose_score_directory(program, (dir_ / "xdg/deep").c_str(), nullptr),
              (dir_ / "xdg/deep/tovlak/").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "xdg/deep/tovlak"));

    EXPECT_EQ(choose_score_directory(program, nullptr, (dir_ / "home").c_str()),
              (dir_ / "home/.local/share/tovlak/").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "home/.local/share/tovlak"));
}

TEST_F(ScoreLocationTest, ScoresOptionOverridesTheDirectory) {
    Options options;
    options.scores_path = (dir_ / "mine.scr").string();
    configure_score_location(options);
    build_score_path();
    EXPECT_EQ(std::string(score_path), options.scores_path);

    // Without the option the file is TOVLAK.SCR beside this (writable) program.
    configure_score_location(Options{});
    build_score_path();
    EXPECT_EQ(std::string(score_path), executable_directory() + "TOVLAK.SCR");
}
