// Builds the Debian package of this tree once (scripts/build-deb.sh, as
// `make deb` does), then checks it from every side: lintian, the file list,
// the metadata inside it, and the packaged binary extracted and run headless.
// Its own executable and a single CTest test, so the package is built once.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "toolbox/png_file.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using test_files::CommandResult;
using test_files::quoted;
using test_files::read_file;

// The command with its errors in its output.
CommandResult run_command(const std::string& command) { return test_files::run_command(command + " 2>&1"); }

const fs::path source_dir = TOVLAK_SOURCE_DIR;
const fs::path build_binary = TOVLAK_BINARY;

// The title page is on screen from the start of the attract cycle.
constexpr const char* title_shot_ms = "3000";

class DebPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (run_command("command -v dpkg-buildpackage").status != 0) return;
        scratch_.emplace("deb");
        dir_ = scratch_->path();
        // Two jobs: what a small machine gives the build. Without the
        // package build's own run of the headless tests, which the suite
        // runs itself (DebianRules checks that the build runs them).
        build_ = run_command("DEB_BUILD_OPTIONS=nocheck bash " + quoted(source_dir / "scripts/build-deb.sh") + " " +
                             quoted(dir_ / "out") + " 2");
        for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
            std::string name = entry.path().filename().string();
            if (name.starts_with("tovlak_") && name.ends_with(".deb")) deb_ = entry.path();
            if (name.starts_with("tovlak-board_") && name.ends_with(".deb")) board_deb_ = entry.path();
        }
        if (deb_.empty()) return;
        root_ = dir_ / "root";
        extract_ = run_command("dpkg-deb -x " + quoted(deb_) + " " + quoted(root_));
        if (!board_deb_.empty()) {
            board_root_ = dir_ / "board-root";
            const CommandResult board = run_command("dpkg-deb -x " + quoted(board_deb_) + " " + quoted(board_root_));
            if (board.status != 0) extract_ = board;
        }
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    void SetUp() override {
        if (dir_.empty()) TOVLAK_MISSING_TOOL("dpkg-buildpackage is not installed (scripts/install-deps.sh deb)");
        ASSERT_EQ(build_.status, 0) << build_.output;
        ASSERT_FALSE(deb_.empty()) << build_.output;
        ASSERT_EQ(extract_.status, 0) << extract_.output;
    }

    // Runs the program headless until just after the title page's shot,
    // with a home of its own; returns the picture's path.
    static fs::path shoot_title_page(const fs::path& binary, const std::string& name,
                                     const std::string& extra_options, CommandResult& run) {
        fs::path home = dir_ / (name + "-home");
        fs::create_directories(home);
        fs::path shot = dir_ / (name + ".png");
        run = run_command("cd " + quoted(dir_) + " && env HOME=" + quoted(home) +
                          " XDG_DATA_HOME=" + quoted(home / "data") +
                          " XDG_CONFIG_HOME=" + quoted(home / "config") + " " + quoted(binary) +
                          " --headless --speed instant --calendar 2000 --until 3001 --shot " +
                          title_shot_ms + ":" + quoted(shot) + " " + extra_options);
        return shot;
    }

    static inline std::optional<test_files::ScratchDir> scratch_;
    static inline fs::path dir_;
    static inline fs::path deb_;
    static inline fs::path root_;
    static inline fs::path board_deb_;
    static inline fs::path board_root_;
    static inline CommandResult build_;
    static inline CommandResult extract_;
};

TEST_F(DebPackage, LintianFindsNoErrorAndNoWarning) {
    // build-deb.sh fails on any error or warning; lintian.txt keeps what it
    // printed, information tags included.
    std::string report = read_file(dir_ / "out/lintian.txt");
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
}

TEST_F(DebPackage, FilesLieWhereDebianPutsAGame) {
    CommandResult list = run_command("dpkg-deb -c " + quoted(deb_));
    ASSERT_EQ(list.status, 0) << list.output;
    std::set<std::string> files;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(" ./");
        if (at != std::string::npos && line[0] != 'd') files.insert(line.substr(at + 2));
    }
    for (const char* expected :
         {"/usr/games/tovlak", "/usr/share/man/man6/tovlak.6.gz", "/usr/share/applications/tovlak.desktop",
          "/usr/share/metainfo/io.github.tovlak.tovlak.metainfo.xml", "/usr/share/doc/tovlak/copyright",
          "/usr/share/doc/tovlak/changelog.gz", "/usr/share/doc/tovlak/README.md.gz",
          "/usr/share/icons/hicolor/32x32/apps/tovlak.png",
          "/usr/share/icons/hicolor/64x64/apps/tovlak.png", "/usr/share/icons/hicolor/128x128/apps/tovlak.png",
          "/usr/share/icons/hicolor/256x256/apps/tovlak.png"}) {
        EXPECT_TRUE(files.contains(expected)) << expected << " missing from\n" << list.output;
    }
    for (const auto& file : files) {
        EXPECT_FALSE(file.starts_with("/usr/bin/") || file.starts_with("/usr/local/")) << file;
    }
}

// nocheck, as the suite asks for it, leaves the test suite out of the build.
TEST_F(DebPackage, NocheckBuildsNoTests) {
    EXPECT_NE(build_.output.find("-DBUILD_TESTING=OFF"), std::string::npos) << build_.output;
    EXPECT_EQ(build_.output.find("ctest "), std::string::npos) << build_.output;
}

// The player's guide in the doc folder is the README's part for players.
TEST_F(DebPackage, DocFolderHoldsThePlayersGuide) {
    CommandResult guide = run_command("zcat " + quoted(root_ / "usr/share/doc/tovlak/README.md.gz"));
    ASSERT_EQ(guide.status, 0) << guide.output;
    for (const char* part : {"# TOVLAK\n", "\n## Playing\n", "\n## The action pieces\n", "\n## High scores\n"})
        EXPECT_NE(guide.output.find(part), std::string::npos) << part;
    EXPECT_EQ(guide.output.find("## Tests, benchmarks"), std::string::npos) << "not the developers' part";
    EXPECT_EQ(guide.output.find("](docs/"), std::string::npos) << "pictures the package does not ship";
    CommandResult man = run_command("zcat " + quoted(root_ / "usr/share/man/man6/tovlak.6.gz"));
    EXPECT_NE(man.output.find(".SH HOW TO PLAY\n"), std::string::npos);
}

// The autopkgtest replays the recorded games with the packaged program and
// compares their traces; a changed trace fails it.
TEST_F(DebPackage, AutopkgtestReplaysTheRecordedGames) {
    const std::string control = read_file(source_dir / "debian/tests/control");
    EXPECT_NE(control.find("Tests: replays\n"), std::string::npos) << control;
    EXPECT_NE(control.find("Depends: tovlak\n"), std::string::npos) << control;
    const std::string script = quoted(source_dir / "debian/tests/replays");
    const std::string program = "TOVLAK=" + quoted(root_ / "usr/games/tovlak") + " ";
    CommandResult passed = run_command("cd " + quoted(source_dir) + " && " + program + script);
    EXPECT_EQ(passed.status, 0) << passed.output;
    EXPECT_NE(passed.output.find(" replays, 0 failed"), std::string::npos) << passed.output;

    const fs::path copy = dir_ / "replays";
    fs::copy(source_dir / "tests/replays", copy, fs::copy_options::recursive);
    std::string trace = read_file(copy / "every_key.trace");
    trace.replace(trace.find("piece "), 6, "piece  ");
    test_files::write_file(copy / "every_key.trace", trace);
    CommandResult failed = run_command(program + script + " " + quoted(copy));
    EXPECT_NE(failed.status, 0) << failed.output;
    EXPECT_NE(failed.output.find("FAIL " + (copy / "every_key.replay").string()), std::string::npos) << failed.output;
}

TEST_F(DebPackage, PackagedBinaryIsStripped) {
    CommandResult sections = run_command("readelf -S --wide " + quoted(root_ / "usr/games/tovlak"));
    ASSERT_EQ(sections.status, 0) << sections.output;
    EXPECT_EQ(sections.output.find(".symtab"), std::string::npos) << sections.output;
    EXPECT_EQ(sections.output.find(".debug_info"), std::string::npos) << sections.output;
}

TEST_F(DebPackage, MetadataInThePackageValidates) {
    CommandResult tree = run_command("appstreamcli validate-tree --no-net " + quoted(root_));
    EXPECT_EQ(tree.status, 0) << tree.output;
    CommandResult desktop =
        run_command("desktop-file-validate " + quoted(root_ / "usr/share/applications/tovlak.desktop"));
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");
}

TEST_F(DebPackage, PackagedBinaryDrawsTheBuildTreesTitlePage) {
    CommandResult packaged_run, build_run;
    fs::path packaged = shoot_title_page(root_ / "usr/games/tovlak", "packaged", "", packaged_run);
    ASSERT_EQ(packaged_run.status, 0) << packaged_run.output;
    // The build tree's copy on a fresh score file of its own, so both draw
    // the default high score.
    fs::path built = shoot_title_page(build_binary, "built", "--scores " + quoted(dir_ / "built.scr"), build_run);
    ASSERT_EQ(build_run.status, 0) << build_run.output;

    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<uint32_t> a, b;
    ASSERT_TRUE(tovlak::read_png(packaged.string(), w1, h1, a));
    ASSERT_TRUE(tovlak::read_png(built.string(), w2, h2, b));
    EXPECT_EQ(w1, 640);
    EXPECT_EQ(h1, 350);
    EXPECT_TRUE(w1 == w2 && h1 == h2 && a == b) << "the packaged title page differs from the build tree's";
}

// An installed copy keeps its scores in the user's data folder: the folder
// it runs from, writable or not, is no place for them.
TEST_F(DebPackage, ScoreFileGoesToXdgDataHome) {
    CommandResult run;
    shoot_title_page(root_ / "usr/games/tovlak", "scores", "", run);
    ASSERT_EQ(run.status, 0) << run.output;
    fs::path scores = dir_ / "scores-home/data/tovlak/TOVLAK.SCR";
    ASSERT_TRUE(fs::is_regular_file(scores)) << scores << " was not written";
    EXPECT_EQ(fs::file_size(scores), 460u);
    EXPECT_FALSE(fs::exists(root_ / "usr/games/TOVLAK.SCR"));
    EXPECT_FALSE(fs::exists(dir_ / "TOVLAK.SCR"));
}

// The board's package serves the browser page it ships, out of the box.
TEST_F(DebPackage, TheBoardPackageShipsThePageAndServesIt) {
    ASSERT_FALSE(board_deb_.empty()) << "no tovlak-board package in " << dir_ / "out";
    const fs::path site = board_root_ / "usr/share/tovlak-board/site";
    for (const char* file :
         {"index.html", "tovlak.js", "tovlak.wasm", "tovlak-page.js", "tovlak-board.js", "tovlak-sw.js"})
        EXPECT_TRUE(fs::is_regular_file(site / file)) << file;
    const std::string conf = read_file(board_root_ / "etc/tovlak-board/tovlak-board.conf");
    EXPECT_NE(conf.find("\nweb = /usr/share/tovlak-board/site\n"), std::string::npos) << conf;
    // The packaged server, given the packaged page as the service is,
    // serves it.
    const fs::path data = dir_ / "board-data";
    // It stops at the end of its few seconds.
    const CommandResult run = run_command("timeout 3 " + quoted(board_root_ / "usr/bin/tovlak-board") + " --data " +
                                          quoted(data) + " --listen 127.0.0.1:0 --web " + quoted(site));
    EXPECT_EQ(run.output.find("not a folder"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("listening on 127.0.0.1:"), std::string::npos) << run.output;
}

// The board's package depends on the libraries its program loads and on
// nothing else.
TEST_F(DebPackage, TheBoardPackageDependsOnWhatItsProgramLinks) {
    ASSERT_FALSE(board_deb_.empty());
    const CommandResult needed = run_command("readelf -d " + quoted(board_root_ / "usr/bin/tovlak-board"));
    ASSERT_EQ(needed.status, 0) << needed.output;
    std::set<std::string> linked;
    std::istringstream lines(needed.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("Shared library: [");
        if (at == std::string::npos) continue;
        const std::string soname = line.substr(at + 17, line.find(']', at) - at - 17);
        // The file the loader takes for it, and the package that holds it
        // (under /usr or not: a merged /usr has both).
        const CommandResult owner =
            run_command("p=$(ldd " + quoted(board_root_ / "usr/bin/tovlak-board") + " | sed -n 's|^\\s*" + soname +
                        " => \\(\\S*\\).*|\\1|p'); dpkg -S \"$p\" 2>/dev/null || dpkg -S \"/usr$p\"");
        ASSERT_EQ(owner.status, 0) << soname << ": " << owner.output;
        std::string package = owner.output.substr(0, owner.output.find_first_of(":,"));
        linked.insert(package);
    }
    const CommandResult depends = run_command("dpkg-deb -f " + quoted(board_deb_) + " Depends");
    std::set<std::string> depended;
    std::istringstream items(depends.output);
    for (std::string item; std::getline(items, item, ',');) {
        item = item.substr(item.find_first_not_of(" \n"));
        depended.insert(item.substr(0, item.find_first_of(" (\n")));
    }
    EXPECT_EQ(depended, linked) << depends.output;
    // And it links no library whose functions it never calls.
    EXPECT_EQ(build_.output.find("could avoid a useless dependency"), std::string::npos) << build_.output;
}

}  // namespace
