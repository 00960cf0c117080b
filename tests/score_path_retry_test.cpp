// The score file's path is tried at every pass and at every save, its
// problem said once in a run: a path that is a folder at the start and a
// good score file after an F10 shell put it right gives the table the
// entry of the game played meanwhile.

#include <gtest/gtest.h>

#include <string>

#include "screens/high_score_file.h"
#include "screens/high_scores.h"
#include "test_files.h"
#include "tests/stopped_holder.h"

namespace {

TEST(ScorePathRetry, AFolderMendedByTheShellMidRunGetsTheGamesEntry) {
    const test_files::ScratchDir scratch("score-retry");
    const auto& d = scratch.path();
    const std::filesystem::path scores = d / "TOVLAK.SCR", low = d / "low.scr";
    std::filesystem::create_directory(scores);
    ASSERT_TRUE(write_high_score_file(low.string(), stopped_holder::low_table()));
    test_files::write_file(
        d / "mend",
        "#!/bin/sh\nrmdir '" + scores.string() + "' && cp '" + low.string() + "' '" + scores.string() + "'\n", true);
    // F10 during the game; the name typed once the game is over.
    test_files::write_file(d / "keys",
                           "500 Space\n2000 F10\n600000 M\n600001 e\n600002 n\n600003 d\n600004 Enter\n"
                           "600500 Esc\n");
    const test_files::CommandResult run = test_files::run_command(
        std::string("cd ") + test_files::quoted(d) + " && HOME=" + test_files::quoted(d) + " " + TOVLAK_BINARY +
        " --headless --scores " + test_files::quoted(scores) + " --calendar 1766400000 --keys keys --shell " +
        test_files::quoted(d / "mend") + " --until 700000 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    const auto lines = test_files::lines_of(run.output);
    ASSERT_EQ(lines.size(), 1u) << "the folder said once: " << run.output;
    EXPECT_EQ(lines[0].rfind("tovlak: cannot use the score file " + scores.string() + ": ", 0), 0u) << lines[0];

    ASSERT_TRUE(std::filesystem::is_regular_file(scores));
    HighScoreTable table{};
    ASSERT_EQ(read_high_score_file(scores.string(), table, 10), FileRead::read);
    EXPECT_EQ(std::string(table.entries[0].name).substr(0, 4), "Mend") << table.entries[0].name;
    EXPECT_GT(table.entries[0].score, 10);
}

}  // namespace
