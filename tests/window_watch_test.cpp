// Watching a board's entry in the real window under a virtual X server,
// against a stand-in board on 127.0.0.1: the title names whose game it
// is, the viewer's keys pause it, jump and speed it up, the game is the
// recording's to its end, and a recording the board keeps back is refused
// in the board's words.

#include "canned_board.h"
#include "window_fixture.h"

namespace {
using namespace window_test;
using namespace std::chrono_literals;

const char* const sealed_message =
    "the recordings of the daily board of 2027-01-03 are kept sealed until the day is over";

class WatchWindow : public XvfbFixture {
protected:
    WatchWindow() {
        board_.answer_recordings({404, R"({"error": "no such game", "reason": "not_found"})"});
        board_.answer_path("/api/games/7/replay",
                           {200, test_files::read_file(test_files::source_path("tests/replays/long_level_12.replay"))});
        board_.answer_path("/api/games/7", {200, R"({"id": "7", "name": "Shown <b>", "score": 467474, "level": 12,
                             "columns": 80, "rank": 3, "entries": 120, "date": "2027-01-03T10:00:00Z", "day": "2027-01-03"})"});
        board_.answer_path("/api/games/8/replay",
                           {404, std::string(R"({"error": ")") + sealed_message + R"(.", "reason": "not_found"})"});
    }

    // The program in the window with these options, its output into files
    // of the scratch folder.
    void start_watch(const std::vector<std::string>& options) {
        std::vector<std::string> args = {
            "/bin/sh", "-c", "exec \"$0\" \"$@\" >" + (dir_ / "out.txt").string() + " 2>" + (dir_ / "err.txt").string(),
            TOVLAK_BINARY, "--no-focus-pause"};
        args.insert(args.end(), options.begin(), options.end());
        game_ = spawn(args, game_env());
        ASSERT_GT(game_, 0);
        window_ = x("timeout 10 xdotool search --sync --onlyvisible --name '^TOVLAK' 2>/dev/null | head -1");
        ASSERT_FALSE(window_.empty()) << "no window; its stderr: " << err();
    }
    std::string err() const { return test_files::read_file(dir_ / "err.txt"); }
    std::string title() const { return x("xdotool getwindowname " + window_ + " 2>/dev/null"); }
    // Polls the title until it holds text; the last title seen.
    std::string wait_for_title(const std::string& text) {
        std::string seen;
        for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            seen = title();
            if (seen.find(text) != std::string::npos) return seen;
            std::this_thread::sleep_for(50ms);
        }
        return seen;
    }
    void keys(const std::string& names) { x("xdotool windowfocus --sync " + window_ + " key " + names); }

    canned_board::CannedBoard board_;
};

TEST_F(WatchWindow, TheTitleNamesThePlayerAndTheKeysPauseJumpAndSpeedTheSameGame) {
    start_watch({"--board", board_.url(), "--watch", "7"});
    const std::string who = "TOVLAK - Shown <b>'s game: 467,474, rank 3 of 120 on the daily board of 2027-01-03 - ";
    std::string seen = wait_for_title(who + "level 1 of 12, ");
    ASSERT_EQ(seen.rfind(who + "level 1 of 12, 0:0", 0), 0u) << seen << "\n" << err();
    EXPECT_NE(seen.find(", x1"), std::string::npos) << seen;

    keys("space");
    seen = wait_for_title(", paused");
    ASSERT_NE(seen.find(", paused"), std::string::npos) << seen;
    // Paused, the game's clock stands: the title stays the same.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(title(), seen);

    // PgDn four times while paused: the start of level 5, still paused.
    keys("Next Next Next Next");
    seen = wait_for_title(who + "level 5 of 12, ");
    ASSERT_NE(seen.find(who + "level 5 of 12, "), std::string::npos) << seen;
    EXPECT_NE(seen.find(", paused"), std::string::npos) << seen;

    keys("space 8");
    seen = wait_for_title(", x8");
    ASSERT_NE(seen.find(", x8"), std::string::npos) << seen;
    keys("0");
    seen = wait_for_title("game over - Esc leaves");
    ASSERT_EQ(seen,
              "TOVLAK - Shown <b>'s game: 467,474, rank 3 of 120 on the daily board of 2027-01-03 - game "
              "over - Esc leaves, Home plays it again")
        << err();
    // The last picture stays until the viewer leaves.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(waitpid(game_, nullptr, WNOHANG), 0);
    keys("Escape");
    EXPECT_EQ(reap(game_, 10000ms), 0) << err();
    game_ = -1;
    EXPECT_EQ(err(), "");
}

TEST_F(WatchWindow, AReplayJumpedToLevel5AndPlayedFastIsTheRecordedGame) {
    const fs::path replay = test_files::source_path("tests/replays/long_level_12.replay");
    start_watch({"--replay", replay.string(), "--trace"});
    const std::string who = "TOVLAK - the game of long_level_12.replay - ";
    ASSERT_NE(wait_for_title(who + "level 1 of 12").find(who), std::string::npos) << err();
    keys("Next Next Next Next");
    ASSERT_NE(wait_for_title(who + "level 5 of 12").find("level 5"), std::string::npos) << err();
    keys("8");
    ASSERT_NE(wait_for_title(", x8").find(", x8"), std::string::npos) << err();
    keys("0");
    ASSERT_NE(wait_for_title("game over").find("game over"), std::string::npos) << err();
    // The game as the recording made it, traced at its end.
    EXPECT_EQ(test_files::read_file(dir_ / "out.txt"),
              test_files::read_file(test_files::source_path("tests/replays/long_level_12.trace")));
    keys("q");
    EXPECT_EQ(reap(game_, 10000ms), 0) << err();
    game_ = -1;
}

TEST_F(WatchWindow, ARecordingTheBoardKeepsBackIsRefusedInTheBoardsWords) {
    const std::string out =
        capture("env DISPLAY=" + display_ + " timeout 20 " + TOVLAK_BINARY + " --board " + board_.url() +
                " --watch 8 2>" + (dir_ / "err.txt").string() + "; echo \"status $?\"");
    EXPECT_EQ(out, "status 1");
    EXPECT_EQ(err(), std::string("tovlak: --watch 8: ") + sealed_message + "\n");
}

}  // namespace
