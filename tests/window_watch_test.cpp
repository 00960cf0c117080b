// Watching a board's entry in the real window under a virtual X server,
// against a stand-in board on 127.0.0.1: the title names whose game it
// is, the viewer's keys pause it, jump and speed it up, the game is the
// recording's to its end, and a recording the board keeps back is refused
// in the board's words.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <map>

#include "window_fixture.h"

namespace {
using namespace window_test;
using namespace std::chrono_literals;

// Answers GET requests by path from a table, one request a connection.
class StubBoard {
public:
    struct Answer {
        int status;
        std::string body;
    };
    explicit StubBoard(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 16) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~StubBoard() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 2000) <= 0) break;
                const ssize_t n = read(c, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const size_t start = request.find(' ') + 1, end = request.find(' ', start);
            const std::string path = request.substr(start, end - start);
            const auto it = answers_.find(path);
            const Answer a = it != answers_.end()
                                 ? it->second
                                 : Answer{404, R"({"error": "no such address in the API", "reason": "not_found"})"};
            const std::string reply = "HTTP/1.1 " + std::to_string(a.status) +
                                      " X\r\nContent-Length: " + std::to_string(a.body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + a.body;
            for (size_t sent = 0; sent < reply.size();) {
                const ssize_t n = write(c, reply.data() + sent, reply.size() - sent);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            close(c);
        }
    }
    std::map<std::string, Answer> answers_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

const char* const sealed_message =
    "the recordings of the daily board of 2027-01-03 are kept sealed until the day is over";

class WatchWindow : public XvfbFixture {
protected:
    WatchWindow()
        : board_(
              {{"/api/games/7/replay",
                {200, test_files::read_file(test_files::source_path("tests/replays/long_level_12.replay"))}},
               {"/api/games/7", {200, R"({"id": "7", "name": "Shown <b>", "score": 467474, "level": 12, "columns": 80,
                             "rank": 3, "entries": 120, "date": "2027-01-03T10:00:00Z", "day": "2027-01-03"})"}},
               {"/api/games/8/replay",
                {404, std::string(R"({"error": ")") + sealed_message + R"(.", "reason": "not_found"})"}}}) {}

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

    StubBoard board_;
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
