/*
 * Checks how the program starts, picks its picture and ends, from two sides. In process, a
 * headless host stands in for the machine, with keys scheduled in its own milliseconds, and the
 * program runs until it throws ProgramExit. As a process of its own, the built binary is run
 * through the shell and judged by its exit status and the files it leaves. The host, the adapter
 * and the score file override are global state, so the in-process tests set them up before use and
 * take the host out again before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/constants.h"
#include "game/video_mode.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "toolbox/png_file.h"
#include "program/score_location.h"
#include "program/startup.h"
#include "screens/high_scores.h"
#include "test_files.h"

namespace {
// The folder of this file's tests, of its own: two runs at once never meet.
const std::filesystem::path& scratch_folder() {
    // Made on the first call and kept until the process exits, so the path stays valid for later
    // runs and the folder is removed at the end.
    static const test_files::ScratchDir scratch("startup");
    return scratch.path();
}

// Returns the status that ProgramExit carried, or -1 when run_program came back without throwing,
// so an expected 0 also proves that the program ended by that exception.
int run_whole_program(tovlak::HeadlessHost& h, int16_t adapter) {
    static const std::string scores = (scratch_folder() / "startup_test.scr").string();
    set_score_file_override(scores.c_str());
    tovlak::set_host(&h);
    set_display_adapter(adapter);
    start_clock();
    int status = -1;
    try {
        run_program();
    } catch (const tovlak::ProgramExit& e) {
        status = e.status;
    }
    // The host belongs to the calling test; clearing the global pointer here keeps it from
    // outliving the object.
    tovlak::set_host(nullptr);
    set_score_file_override(nullptr);
    return status;
}
}  // namespace

TEST(Startup, UnsuitableAdaptersAreRefusedWithStatusZero) {
    for (int16_t adapter : {adapter_mono, adapter_hercules, adapter_mcga}) {
        // A new host for each adapter, so the text compared below comes from this run alone.
        tovlak::HeadlessHost h;
        EXPECT_EQ(run_whole_program(h, adapter), 0);
        EXPECT_EQ(h.stdout_text(), "Graphics capable Video Adapter required ... SORRY\n");
        EXPECT_EQ(h.display_mode(), tovlak::DisplayMode::text) << "no mode was changed";
    }
}

TEST(Startup, GeometryFollowsTheAdapter) {
    struct Case { int16_t adapter; int width, height, colours; int16_t cell_height, arena_top; };
    for (Case c : {Case{adapter_vga, 640, 350, 16, 19, 30}, Case{adapter_ega, 640, 350, 16, 19, 30},
                   Case{adapter_cga, 640, 200, 2, 11, 16}}) {
        tovlak::HeadlessHost h;
        tovlak::set_host(&h);
        start_clock();
        set_display_adapter(c.adapter);
        // Takes no argument: it works from the adapter set just before, and its results are read
        // from the globals framebuffer and geometry.
        select_video_mode();
        EXPECT_EQ(framebuffer.width, c.width);
        EXPECT_EQ(framebuffer.height, c.height);
        EXPECT_EQ(framebuffer.colours, c.colours);
        EXPECT_EQ(geometry.cell_width, 19);
        EXPECT_EQ(geometry.cell_height, c.cell_height);
        EXPECT_EQ(geometry.arena_top, c.arena_top);
        EXPECT_EQ(geometry.bottom_row, 24);
        tovlak::set_host(nullptr);
    }
}

TEST(Startup, BreakRestoresTheTextModeAndSilencesTheSpeaker) {
    tovlak::HeadlessHost h;
    h.schedule_key(2500, -1);  // Ctrl-C
    EXPECT_EQ(run_whole_program(h, adapter_vga), 0);
    EXPECT_EQ(h.display_mode(), tovlak::DisplayMode::text);
    // Bits 0 and 1 of port 61h gate the PC speaker's timer and its output; both must be clear for
    // silence.
    EXPECT_EQ(inp(0x61) & 0x03, 0);
    // Shows that the run lasted until the scheduled break and did not end earlier for another
    // reason.
    EXPECT_GE(h.now_us(), 2500000);
}

TEST(Startup, KeysTypedBeforeTheStartAreDiscarded) {
    tovlak::HeadlessHost h;
    h.push_keystroke(key_escape);  // would end the program on the first stage
    // Gives the run an end of its own at 3000 ms; an Escape that got through would end it sooner,
    // so the time checked below tells the two apart.
    h.schedule_key(3000, -1);
    EXPECT_EQ(run_whole_program(h, adapter_vga), 0);
    EXPECT_GE(h.now_us(), 3000000) << "the early Escape did not end the title stage";
}

TEST(Startup, ScorePathSitsInTheScoreDirectory) {
    // An override replaces the whole path, as the last case shows, so it is cleared before the
    // directory is tried.
    set_score_file_override(nullptr);
    set_score_directory("/tmp/somewhere/");
    build_score_path();
    EXPECT_EQ(score_path, "/tmp/somewhere/TOVLAK.SCR");
    set_score_directory("");
    build_score_path();
    EXPECT_EQ(score_path, "TOVLAK.SCR");
    set_score_file_override("/x/y.scr");
    build_score_path();
    EXPECT_EQ(score_path, "/x/y.scr");
    set_score_file_override(nullptr);
}

// The real binary, as a user runs it.
TEST(Program, MonoAdapterPrintsTheRefusal) {
    const test_files::ScratchDir scratch("mono");
    std::string out = (scratch.path() / "mono.txt").string();
    // A build keeps its scores in the data folder: one of the test's own.
    std::string cmd = "XDG_DATA_HOME=" + (scratch.path() / "data").string() + " " + std::string(TOVLAK_BINARY) +
                      " --headless --adapter mono > " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // Room for 127 bytes where the refusal has 50, so extra output is read too and fails the
    // comparison.
    char text[128] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(text, n), "Graphics capable Video Adapter required ... SORRY\n");
}

TEST(Program, HeadlessShotWritesThePictureAtItsMoment) {
    const test_files::ScratchDir scratch("shot");
    std::string png = (scratch.path() / "shot1000.png").string();
    // No adapter is named, so the size checked below is that of the default one. The run goes on
    // to 3000 ms, well past the shot at 1000.
    std::string cmd = std::string(TOVLAK_BINARY) + " --headless --scores " + (scratch.path() / "shot.scr").string() +
                      " --until 3000 --shot 1000:" + png;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(tovlak::read_png(png, w, h, rgb));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 350);
}

// Shots around changes of the picture, which changes at exactly 1000 ms and
// at 2000.5 ms: each shows what was drawn before its moment, never what was
// drawn at or after it.
class HeadlessShot : public HeadlessTest {};

TEST_F(HeadlessShot, ShowsThePictureOfItsMomentNotALaterOne) {
    const test_files::ScratchDir scratch("shots");
    struct Case { int64_t at_ms; int16_t colour; };
    // Colour 1 is drawn at the start, 2 at 1000 ms and 3 at 2000.5 ms. The shot at 1000 still
    // shows 1, the one at 2000 falls half a millisecond before the last change and shows 2, and
    // 2001 shows 3.
    const Case cases[] = {{999, 1}, {1000, 1}, {1001, 2}, {2000, 2}, {2001, 3}};
    auto png = [&](int64_t at_ms) { return (scratch / (std::to_string(at_ms) + ".png")).string(); };
    for (const Case& c : cases) host().add_shot(c.at_ms, png(c.at_ms));
    auto fill = [](int16_t colour) {
        set_colour(colour);
        draw_rectangle(fill_solid, 0, 0, 639, 349);
    };
    fill(1);
    host().idle_until_us(1'000'000);
    fill(2);
    host().idle_until_us(2'000'500);
    fill(3);
    // Carries the time past the last shot, at 2001 ms, before the files are read.
    host().idle_until_us(3'000'000);
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::vector<uint32_t> rgb;
        ASSERT_TRUE(tovlak::read_png(png(c.at_ms), w, h, rgb)) << c.at_ms << " ms";
        ASSERT_EQ(rgb.size(), 640u * 350u);
        // The pixel at row 175, column 320, index 112320; the fill covers the whole picture, so
        // one pixel stands for all. The mask drops the top byte, leaving the colour.
        EXPECT_EQ(rgb[175 * 640 + 320] & 0xFFFFFF, framebuffer.rgb_of_index(c.colour))
            << "the shot at " << c.at_ms << " ms shows another picture than colour " << c.colour;
    }
}

TEST(Program, BadOptionsAreAClearErrorWithStatusTwo) {
    for (const char* args : {"--bogus", "--adapter tandy", "--until soon", "--shot nocolon"}) {
        std::string cmd = std::string(TOVLAK_BINARY) + " --headless " + args + " 2>/dev/null";
        int rc = std::system(cmd.c_str());
        // std::system returns a wait status, and WEXITSTATUS means something only if the shell
        // exited normally.
        EXPECT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 2) << args;
    }
}
