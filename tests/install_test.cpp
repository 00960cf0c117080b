// Installs the build into a temporary prefix with `make install` and checks what a Debian user
// gets: the binary that runs headless, the desktop entry, the icons and the
// man page, each in its place and each passing its format's checker.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolbox/png_file.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_files::CommandResult;
using test_files::quoted;

// The command with its errors in its output.
CommandResult run_command(const std::string& command) { return test_files::run_command(command + " 2>&1"); }

const fs::path source_dir = TOVLAK_SOURCE_DIR;
const fs::path build_dir = fs::path(TOVLAK_BINARY).parent_path();

// One installation for the whole suite: installing is the slow part.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_.emplace("install");
        root_ = scratch_->path();
        prefix_ = root_ / "usr";
        // The Makefile's own rule, on this build tree, as a user runs it.
        install_ = run_command("make --no-print-directory -C " + quoted(source_dir) +
                               " install JOBS=2 BUILD=" + quoted(build_dir) +
                               " PREFIX=" + quoted(prefix_));
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    void SetUp() override {
        ASSERT_EQ(install_.status, 0) << install_.output;
    }

    static inline std::optional<test_files::ScratchDir> scratch_;
    static inline fs::path root_;
    static inline fs::path prefix_;
    static inline CommandResult install_;
};

TEST_F(InstallTest, FilesLandWhereADebianUserExpectsThem) {
    for (const char* file : {"bin/tovlak", "share/applications/tovlak.desktop",
                             "share/metainfo/io.github.tovlak.tovlak.metainfo.xml",
                             "share/man/man6/tovlak.6"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
    }
    auto perms = fs::status(prefix_ / "bin/tovlak").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
}

// The installed binary carries neither debug information nor a symbol table.
TEST_F(InstallTest, BinaryIsStripped) {
    CommandResult r = run_command("readelf -S -W " + quoted(prefix_ / "bin/tovlak"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(".text"), std::string::npos) << r.output;
    for (const char* section : {".symtab", ".debug_info", ".debug_line"})
        EXPECT_EQ(r.output.find(section), std::string::npos) << section << " left in\n" << r.output;
}

TEST_F(InstallTest, IconsAreInTheHicolorThemeAtEverySize) {
    for (int size : {32, 64, 128, 256}) {
        std::string dir = std::to_string(size) + "x" + std::to_string(size);
        fs::path icon = prefix_ / "share/icons/hicolor" / dir / "apps/tovlak.png";
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        // The PNG header's IHDR holds the width and height, big-endian.
        FILE* f = std::fopen(icon.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        unsigned char head[24];
        ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
        std::fclose(f);
        auto be32 = [&](int at) {
            return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
        };
        EXPECT_EQ(be32(16), size) << icon;
        EXPECT_EQ(be32(20), size) << icon;
    }
}

TEST_F(InstallTest, InstalledBinaryRunsHeadless) {
    fs::path home = root_ / "home";
    fs::create_directories(home);
    // Started from elsewhere, the program never puts its scores in the
    // current directory.
    CommandResult r = run_command("cd " + quoted(root_) + " && env HOME=" + quoted(home) +
                " XDG_DATA_HOME=" + quoted(home / "data") + " " +
                quoted(prefix_ / "bin/tovlak") + " --headless --until 500");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(root_ / "TOVLAK.SCR"));
    // Installed, it keeps its scores in the data folder, never beside
    // itself, though root could write there: the build tree's marker is
    // not installed.
    EXPECT_TRUE(fs::exists(home / "data/tovlak/TOVLAK.SCR"));
    EXPECT_FALSE(fs::exists(prefix_ / "bin/TOVLAK.SCR"));
    EXPECT_FALSE(fs::exists(prefix_ / "bin/tovlak-build-tree"));
}

// The checked-in icons are what the program draws from its title page now.
TEST(DataFiles, IconsMatchTheTitlePage) {
    const test_files::ScratchDir scratch("icons");
    const fs::path& dir = scratch.path();
    CommandResult r = run_command(quoted(build_dir / "tovlak_icons") + " " + quoted(dir));
    ASSERT_EQ(r.status, 0) << r.output;
    for (int size : {32, 64, 128, 192, 256, 512}) {
        std::string name = "tovlak-" + std::to_string(size) + ".png";
        int w1, h1, w2, h2;
        std::vector<uint32_t> fresh, stored;
        ASSERT_TRUE(tovlak::read_png((dir / name).string(), w1, h1, fresh)) << name;
        ASSERT_TRUE(tovlak::read_png((source_dir / "data/icons" / name).string(), w2, h2, stored))
            << name << " is not checked in (make icons)";
        EXPECT_TRUE(w1 == w2 && h1 == h2 && fresh == stored)
            << name << " differs from the title page: review it, then make icons";
    }
}

}  // namespace

// The checked-in data files pass their format's own checkers without a
// single warning.
TEST(DataFiles, DesktopEntryValidates) {
    CommandResult r = run_command("desktop-file-validate " + quoted(source_dir / "data/tovlak.desktop"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
}

TEST(DataFiles, ManPageRendersWithoutWarnings) {
    CommandResult r = run_command("groff -ww -man -z " + quoted(source_dir / "data/tovlak.6"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
}
