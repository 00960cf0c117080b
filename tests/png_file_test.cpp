// PNG output under failure: every failure is reported with its reason, a
// regular file that could not be written whole is removed, and an error
// raised inside libpng (its long jump) leaks nothing (the sanitizer build's
// leak check sees that).

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "toolbox/png_file.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Pixels that do not compress: the encoder writes while it encodes.
std::vector<uint32_t> noise(int w, int h) {
    std::vector<uint32_t> rgb(static_cast<size_t>(w) * h);
    uint32_t state = 12345;
    for (auto& p : rgb) {
        state = state * 1664525u + 1013904223u;
        p = state >> 8;
    }
    return rgb;
}

}  // namespace

TEST(PngWriter, WritesWhatReadsBack) {
    const test_files::ScratchDir dir("png");
    const auto rgb = noise(37, 11);
    std::string why;
    ASSERT_TRUE(tovlak::write_png((dir / "a.png").string(), 37, 11, rgb, &why)) << why;
    int w = 0, h = 0;
    std::vector<uint32_t> back;
    ASSERT_TRUE(tovlak::read_png((dir / "a.png").string(), w, h, back));
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 11);
    EXPECT_EQ(back, rgb);
}

TEST(PngWriter, EveryFailureIsReportedWithItsReason) {
    const test_files::ScratchDir dir("png");
    fs::create_directory(dir / "folder");
    struct Case { std::string path; int w, h; const char* says; };
    const Case cases[] = {
        {(dir / "missing/a.png").string(), 64, 64, "No such file or directory"},
        {(dir / "folder").string(), 64, 64, "Is a directory"},
        // The picture's bytes fill stdio's buffer many times over: libpng's
        // own write fails and it jumps out with the row buffer in use.
        {"/dev/full", 640, 350, "Write Error (No space left on device)"},
        // A small picture stays in the buffer: the failure shows at close.
        {"/dev/full", 2, 2, "No space left on device"},
        {(dir / "empty.png").string(), 0, 10, "no picture"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(tovlak::write_png(c.path, c.w, c.h, noise(c.w, c.h), &why)) << c.path;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.path << ": " << why;
    }
    EXPECT_FALSE(fs::exists(dir / "empty.png"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

// A disk that fills up part-way (here the file size limit): the partial
// file does not stay behind, nor does an older picture at the same name
// survive as a torn one.
TEST(PngWriter, APictureCutShortLeavesNoFile) {
    const test_files::ScratchDir dir("png");
    const fs::path path = dir / "shot.png";
    for (bool existed : {false, true}) {
        if (existed) {
            ASSERT_TRUE(tovlak::write_png(path.string(), 8, 8, noise(8, 8)));
        }
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{20000, 20000};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::string why;
            bool ok = tovlak::write_png(path.string(), 640, 350, noise(640, 350), &why);
            _exit(ok ? 1 : why.find("File too large") != std::string::npos ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: no reason given";
        EXPECT_FALSE(fs::exists(path)) << (existed ? "over an older picture" : "new file");
    }
}
