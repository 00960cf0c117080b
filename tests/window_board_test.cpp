// The window playing for a real board server on 127.0.0.1 (its database in
// a scratch folder): games played by keys posted and ranked, kept while the
// board is down and posted once at the next start, the board's refusals
// told in one line, an entry watched.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "canned_board.h"
#include "program/board_client/http.h"
#include "program/board_client/kept_games.h"
#include "window_fixture.h"

namespace {
using namespace window_test;
using namespace std::chrono_literals;
using nlohmann::json;
namespace board_client = tovlak::board_client;

// The server's option that scales its "too early" check (0 to 1), for tests
// only: 0 takes a game recorded headless at once.
constexpr const char* early_scale_option = "--play-time-scale";

// Port 0, left by the zero-initialised address, asks the kernel for an unused loopback port, and
// getsockname() reads back which one it gave. The socket is closed again so that a server can bind
// the port. Returns 0 when either call fails.
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// One request and its answer. Callers tell a board that cannot be reached by the answer's reached,
// and a refusal by its status.
board_client::HttpAnswer exchange(const std::string& method, const std::string& url, const std::string& body = "") {
    board_client::http_start();
    board_client::HttpRequest r;
    r.method = method;
    r.url = url;
    r.body = body;
    r.answer_limit = 4 << 20;
    return board_client::http_exchange(r);
}

// A board that takes connections and never answers them.
class SilentBoard {
public:
    // Binding and listening are done before the thread starts, so listening() is settled once the
    // constructor returns. A constructor has no result to give, so the test has to ask listening()
    // itself.
    explicit SilentBoard(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        // The port was just used by the stopped board server, and connections of its may linger in
        // TIME_WAIT. Without this option bind() could refuse the port.
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 16) == 0;
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the thread uses the descriptors until it is joined, so they are closed
    // only afterwards. It sees stop_ when its poll() returns, after 50 ms at the latest if nothing
    // comes in.
    ~SilentBoard() {
        stop_ = true;
        thread_.join();
        for (int c : clients_) close(c);
        close(fd_);
    }
    bool listening() const { return listening_; }
    // A game's posting has begun: its request line came in.
    bool posting_seen() const { return posting_; }

private:
    // Accepts and reads but writes nothing, so a client that has sent its request goes on waiting
    // for the answer. Until the join only this thread touches clients_, which is why the list
    // needs no lock.
    void serve() {
        std::string seen;
        while (!stop_) {
            // Slot 0 is the listening socket and slot i is clients_[i - 1]. The list is built anew
            // each round, so a client accepted in this round is first read in the next.
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (int c : clients_) fds.push_back({c, POLLIN, 0});
            // Zero is a timeout and a negative result an error. Both go back to the check of
            // stop_.
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) clients_.push_back(c);
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buffer[4096];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                // The text is gathered over reads, so a request line that arrives in two pieces,
                // such as "POST /api/ga" and "mes", is still found. All the connections share the
                // one string.
                if (n > 0) seen.append(buffer, static_cast<size_t>(n));
                if (seen.find("POST /api/games") != std::string::npos) posting_ = true;
            }
        }
    }
    int fd_ = -1;
    bool listening_ = false;
    // These cross threads: the test's thread sets stop_ for serve() to read, and serve() sets
    // posting_ for the test to read. Once set, neither is cleared.
    std::atomic<bool> stop_{false}, posting_{false};
    std::vector<int> clients_;
    std::thread thread_;
};

// Runs the board server and the game's window as child processes, and judges them from outside: by
// the window's title, its standard error, the files it keeps and the board's own HTTP answers. The
// port, the address and the database path stay the same for a whole test, so a server stopped and
// started again is the same board with the same entries. A test calls settings() and
// leave_kept_game() before start_window(), so that the window finds both when it starts.
class BoardWindow : public XvfbFixture {
protected:
    void SetUp() override {
        XvfbFixture::SetUp();
        // A skip or a fatal failure in the base's SetUp() only returns from that function, so it
        // has to be checked here. GoogleTest still calls TearDown() then, with server_ at -1.
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directories(data_dir());
        port_ = free_port();
        url_ = "http://127.0.0.1:" + std::to_string(port_);
    }
    void TearDown() override {
        stop_server();
        XvfbFixture::TearDown();
    }

    fs::path data_dir() const { return dir_ / "data"; }
    // This lies under the XDG_DATA_HOME that start_window() gives the game, so the tests count and
    // leave games where the window itself looks for them.
    std::string kept_folder() const { return board_client::kept_games_folder(data_dir().string() + "/tovlak/"); }
    // A folder that does not exist yet sets ec and counts as 0 games, with no exception. Files
    // with another extension than .json are not counted.
    size_t kept_count() const {
        std::error_code ec;
        size_t n = 0;
        for (fs::directory_iterator it(kept_folder(), ec), end; !ec && it != end; it.increment(ec))
            n += it->path().extension() == ".json";
        return n;
    }

    void start_server(double early_scale = 1.0) {
        std::vector<std::string> args = {TOVLAK_BOARD_BINARY, "--listen", url_.substr(7), "--db",
                                         (dir_ / "board.sqlite").string()};
        // At 1.0 the option is left out, so the server runs with its own default. For 0.0 the
        // argument reads "0.000000".
        if (early_scale != 1.0) {
            args.push_back(early_scale_option);
            args.push_back(std::to_string(early_scale));
        }
        server_ = spawn(args, {"XDG_DATA_HOME=" + (dir_ / "server").string()});
        ASSERT_GT(server_, 0);
        // A process that was spawned may not listen yet, so the server counts as started only when
        // a request reaches it. Any status will do here, and after 10 s the start has failed.
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            if (exchange("GET", url_ + "/api/boards/all").reached) return;
            std::this_thread::sleep_for(50ms);
        }
        FAIL() << "the board server did not start";
    }
    // May be called with no server running, as TearDown() does after a test that stopped its own.
    // The database file is left in place, so the next start_server() finds the entries again.
    void stop_server() {
        if (server_ <= 0) return;
        kill(server_, SIGTERM);
        reap(server_, 5000ms);
        server_ = -1;
    }

    json board_entries() {
        board_client::HttpAnswer a = exchange("GET", url_ + "/api/boards/all");
        EXPECT_EQ(a.status, 200) << a.error << a.body;
        // With false as the third argument a bad body gives a discarded value and no exception.
        // That is no object, so the caller gets an empty list and its check of the size fails with
        // a message.
        json doc = json::parse(a.body, nullptr, false);
        return doc.is_object() ? doc["entries"] : json::array();
    }

    // The folder is the one start_window() passes as XDG_CONFIG_HOME, so the window reads this
    // file when it starts.
    void settings(const std::string& lines) {
        fs::create_directories(dir_ / "tovlak");
        test_files::write_file(dir_ / "tovlak" / "tovlak.conf", lines);
    }

    // The window, playing for the board; its standard error into a file.
    void start_window(const std::vector<std::string>& extra = {}) {
        // Each window of a test writes to a file of its own, stderr-1.txt, stderr-2.txt and so on.
        // What stderr_count() finds is therefore the latest window's alone, not an earlier run's.
        err_path_ = (dir_ / ("stderr-" + std::to_string(++windows_) + ".txt")).string();
        int err_fd = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string d = dir_.string();
        // env sets the variables for the game alone and then becomes the game, so the process id
        // from spawn() is the game's own and can be signalled and reaped.
        std::vector<std::string> args = {"/usr/bin/env", "HOME=" + d, "XDG_CONFIG_HOME=" + d,
                                         "XDG_DATA_HOME=" + data_dir().string(), TOVLAK_BINARY, "--no-focus-pause",
                                         "--scores", (dir_ / "w.scr").string(), "--board", url_};
        args.insert(args.end(), extra.begin(), extra.end());
        game_ = spawn(args, game_env(), -1, err_fd);
        // The child has its own copy of the descriptor; this one is no longer needed.
        close(err_fd);
        ASSERT_GT(game_, 0);
        // Its title may already hold a note of the board's.
        window_ = x("timeout 10 xdotool search --sync --onlyvisible --name '^TOVLAK' 2>/dev/null | head -1");
        ASSERT_FALSE(window_.empty()) << "no window; its stderr: " << stderr_text();
    }
    std::string stderr_text() const { return test_files::read_file(err_path_); }
    // Counts places in the text, not lines: a text found twice in one line counts twice.
    size_t stderr_count(const std::string& text) const {
        size_t n = 0;
        const std::string all = stderr_text();
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    // Reads the whole file again each time, so a text written before the call is found at once. To
    // wait for something new, the test needs a text the window has not written yet.
    bool wait_for_stderr(const std::string& text, std::chrono::seconds patience = 20s) const {
        for (auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
            if (stderr_count(text) > 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Polls the window's title until it holds text; the last title seen.
    std::string wait_for_title(const std::string& text) {
        std::string title;
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            title = x("xdotool getwindowname " + window_ + " 2>/dev/null");
            if (title.find(text) != std::string::npos) return title;
            std::this_thread::sleep_for(50ms);
        }
        // After 20 s without the text the title is returned all the same, so callers have to
        // search it themselves. A failure can then show what the title was.
        return title;
    }
    // Focus and keys go in one xdotool call, with the focus waited for, so that the keys reach the
    // game. Several names parted by spaces are pressed in turn.
    void keys(const std::string& names) { x("xdotool windowfocus --sync " + window_ + " key " + names); }

    // From the title page, slams every piece at the same height until the
    // arena overflows: the finished game is kept at once.
    void play_to_game_over() {
        // The end of the game is seen by a new file in the kept folder. Comparing with the count
        // before lets this work when an older game is still kept there: 1 must become 2.
        const size_t before = kept_count();
        keys("space");
        for (auto until = std::chrono::steady_clock::now() + 90s;
             kept_count() == before && std::chrono::steady_clock::now() < until;) {
            keys("Left");
            std::this_thread::sleep_for(150ms);
        }
        ASSERT_EQ(kept_count(), before + 1) << "no game over; stderr: " << stderr_text();
    }

    int quit_window() {
        keys("Escape");
        int status = reap(game_, 10000ms);
        // The process id is spent once the process is reaped, so it is forgotten here.
        game_ = -1;
        return status;
    }

    // A game recorded headless on a ticket of the board: its recording's text.
    std::string recorded_game(const json& ticket) {
        const fs::path keys_file = dir_ / "headless.keys", replay = dir_ / "headless.replay";
        test_files::write_file(keys_file, "500 Space\n650000 Esc\n");
        // The file name is the same for each recording, and one case records two games. Without
        // the removal, a run that wrote nothing would hand back the previous game.
        fs::remove(replay);
        // The ticket's calendar goes into the game, so the recording belongs to that ticket and
        // another ticket needs a recording of its own. The script's Esc at 650000 comes before the
        // limit of 700000.
        pid_t p = spawn({TOVLAK_BINARY, "--headless", "--scores", (dir_ / "h.scr").string(), "--calendar",
                         std::to_string(ticket["calendar"].get<int64_t>()), "--keys", keys_file.string(), "--record",
                         replay.string(), "--until", "700000"},
                        {});
        EXPECT_EQ(reap(p, 60000ms), 0);
        return test_files::read_file(replay);
    }
    json ticket() {
        board_client::HttpAnswer a = exchange("POST", url_ + "/api/tickets", R"({"board": "all"})");
        EXPECT_EQ(a.status, 201) << a.error << a.body;
        return json::parse(a.body, nullptr, false);
    }
    board_client::HttpAnswer post(const json& ticket, const std::string& name, const std::string& key,
                                  const std::string& replay) {
        // Only the token is taken from the ticket. The answer is returned unchecked, because each
        // caller expects its own status.
        return exchange("POST", url_ + "/api/games",
                        json{{"ticket", ticket["ticket"]}, {"name", name}, {"player_key", key}, {"replay", replay}}
                            .dump());
    }
    // Leaves a finished game in the data folder, as a window whose posting
    // failed leaves it.
    void leave_kept_game(const json& ticket, const std::string& replay) {
        // The game is written by the program's own keep_game(), so the file has the form that the
        // window reads. Its board_url is the address that start_window() passes with --board.
        board_client::KeptGame g;
        g.board_url = url_;
        g.ticket.token = ticket["ticket"];
        g.ticket.calendar = ticket["calendar"];
        g.ticket.adapter = ticket["adapter"];
        g.ticket.board = ticket["board"];
        g.ticket.expires = ticket["expires"];
        g.replay = replay;
        std::string error;
        ASSERT_TRUE(board_client::keep_game(kept_folder(), g, error)) << error;
    }

    int port() const { return port_; }

    // Picked once for each test. SilentBoard later listens on the same port, in the place of the
    // stopped server.
    int port_ = 0;
    std::string url_;
    pid_t server_ = -1;
    std::string err_path_;
    int windows_ = 0;
};

TEST_F(BoardWindow, ADailyGamePlayedByKeysIsPostedAndRanked) {
    start_server();
    start_window({"--daily"});
    ASSERT_TRUE(wait_for_stderr("board: playing for today's board")) << stderr_text();
    play_to_game_over();
    // No name yet: the game asks for one below the table, once.
    ASSERT_TRUE(wait_for_stderr("type your name for the board")) << stderr_text();
    // The line on standard error tells that the name is asked for; the pause gives the window a
    // moment before the first letter is typed.
    std::this_thread::sleep_for(300ms);
    x("xdotool windowfocus --sync " + window_ + " type 'Ann Player'");
    keys("Return");
    const std::string title = wait_for_title("on today's board");
    EXPECT_NE(title.find("TOVLAK - board: score "), std::string::npos) << title;
    // Where it stands, and among how many.
    EXPECT_NE(title.find(": rank 1 of 1 on today's board, rank 1 of 1 of all time"), std::string::npos) << title;
    EXPECT_EQ(kept_count(), 0u) << "a posted game is kept no more";

    const json entries = board_entries();
    ASSERT_EQ(entries.size(), 1u) << entries.dump();
    EXPECT_EQ(entries[0]["name"], "Ann Player");
    // The score is written with grouped digits, as the title shows it. The colon ends the number,
    // so a score of 12 is not found within 123.
    const std::string score = "score " + board_client::group_digits(entries[0]["score"].get<int64_t>()) + ":";
    EXPECT_NE(title.find(score), std::string::npos) << title << " / " << entries.dump();
    // Must hold before the prefix is cut off below: substr() throws when the title is shorter than
    // the prefix.
    ASSERT_EQ(title.rfind("TOVLAK - board: ", 0), 0u) << title;
    EXPECT_EQ(stderr_count("tovlak: board: " + title.substr(std::string("TOVLAK - board: ").size())), 1u)
        << stderr_text();
    EXPECT_EQ(quit_window(), 0) << stderr_text();
    // The name is kept for the next runs, the key for the owner alone.
    EXPECT_NE(test_files::read_file(dir_ / "tovlak" / "tovlak.conf").find("board_name = Ann Player"),
              std::string::npos);
    // The mask leaves the nine permission bits, which must be exactly read and write for the owner
    // (0600).
    EXPECT_EQ(fs::status(data_dir() / "tovlak" / "board-player-key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(BoardWindow, AGameKeptWhileTheBoardIsDownIsPostedOnceAtTheNextStart) {
    settings("board_name = Keeper\n");
    start_server();
    start_window();
    ASSERT_TRUE(wait_for_stderr("board: playing for the all-time board")) << stderr_text();
    // The board goes away only after the window has said which board it plays for, and before the
    // game ends, so it is the posting that fails.
    stop_server();
    play_to_game_over();
    ASSERT_TRUE(wait_for_stderr("does not answer")) << stderr_text();
    // The game over screen, then the program ends: the game stays kept.
    std::this_thread::sleep_for(1s);
    keys("Escape");
    EXPECT_EQ(reap(game_, 10000ms), 0) << stderr_text();
    game_ = -1;
    EXPECT_EQ(stderr_count("does not answer"), 1u) << "said once: " << stderr_text();
    EXPECT_EQ(kept_count(), 1u);

    // The same address and the same database: the kept game names this board by its address.
    start_server();
    start_window();
    const std::string title = wait_for_title("on the all-time board");
    EXPECT_NE(title.find("TOVLAK - board: score "), std::string::npos) << title << "\n" << stderr_text();
    EXPECT_NE(title.find(": rank 1 of 1 on the all-time board"), std::string::npos) << title;
    // The title may tell the rank before the kept file is removed, so the count gets up to 5 s to
    // reach 0.
    for (auto until = std::chrono::steady_clock::now() + 5s; kept_count() > 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(kept_count(), 0u);
    EXPECT_EQ(quit_window(), 0) << stderr_text();
    json entries = board_entries();
    ASSERT_EQ(entries.size(), 1u) << entries.dump();
    EXPECT_EQ(entries[0]["name"], "Keeper");

    // Once: a further start has nothing left to post.
    start_window();
    ASSERT_TRUE(wait_for_stderr("board: playing for the all-time board")) << stderr_text();
    // This window's standard error began empty, so a rank in it could only come from a second
    // posting.
    EXPECT_EQ(stderr_count("rank"), 0u) << stderr_text();
    EXPECT_EQ(quit_window(), 0) << stderr_text();
    EXPECT_EQ(board_entries().size(), 1u);
}

TEST_F(BoardWindow, ClosingTheWindowWhileAGameIsPostedLosesNothing) {
    settings("board_name = Closer\n");
    start_server();
    start_window();
    ASSERT_TRUE(wait_for_stderr("board: playing for the all-time board")) << stderr_text();
    stop_server();
    play_to_game_over();
    {
        // Takes the port over from the stopped server, so the window's next attempt connects and
        // then waits. The inner block ends its life, which frees the port for start_server()
        // below.
        SilentBoard silent(port());
        ASSERT_TRUE(silent.listening());
        for (auto until = std::chrono::steady_clock::now() + 60s;
             !silent.posting_seen() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(silent.posting_seen()) << stderr_text();
        // The window closes at once, whatever the posting waits for.
        const auto asked = std::chrono::steady_clock::now();
        keys("Escape");
        std::this_thread::sleep_for(300ms);
        // With WNOHANG, 0 means that the window still runs; it then gets a second Escape.
        if (waitpid(game_, nullptr, WNOHANG) == 0) keys("Escape");
        EXPECT_EQ(reap(game_, 10000ms), 0) << stderr_text();
        game_ = -1;
        // The silent board gives no answer at all, so a window that waited for one would not end
        // within this limit.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    }
    // The posting was begun but not answered, so the game has to be still there for the next
    // start.
    EXPECT_EQ(kept_count(), 1u) << stderr_text();

    start_server();
    start_window();
    const std::string title = wait_for_title("on the all-time board");
    EXPECT_NE(title.find("TOVLAK - board: score "), std::string::npos) << title << "\n" << stderr_text();
    EXPECT_EQ(quit_window(), 0) << stderr_text();
    EXPECT_EQ(board_entries().size(), 1u);
    EXPECT_EQ(kept_count(), 0u);
}

// Each refusal of a kept game: one line on stderr, the same in the title,
// and the window plays on.
TEST_F(BoardWindow, TheBoardsRefusalsReachThePlayerAsOneClearLine) {
    // kept_after is 0 where the board already has a game for the ticket, since posting again is
    // pointless, and 1 where the game may still be taken later or under another name.
    struct Case {
        const char* what;
        double early_scale;
        const char* told;  // the start of the line
        size_t kept_after;
    } cases[] = {
        {"used ticket", 0.0, "board: the game was posted before: ", 0},
        {"name claimed", 0.0, "board: the game is not posted: ", 1},
        {"too early", 1.0, "board: the game is not posted yet: ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets an empty board and no kept games. The server is stopped before its
        // database is removed, and the new one makes its own.
        stop_server();
        fs::remove_all(dir_ / "board.sqlite");
        fs::remove_all(kept_folder());
        start_server(c.early_scale);
        const json t = ticket();
        const std::string replay = recorded_game(t);
        ASSERT_FALSE(replay.empty());
        settings("board_name = Claimed\n");
        // The ticket is spent by posting the same recording under another name and key, so the
        // window's own posting comes second.
        if (std::string(c.what) == "used ticket") {
            ASSERT_EQ(post(t, "Someone", std::string(64, 'a'), replay).status, 201);
        }
        // Another player key takes the name first, with a ticket and a recording of its own, which
        // leaves the window's ticket unused. The name is then the only ground for refusal. The
        // "too early" case needs no such step: its scale of 1.0 is enough for a game recorded
        // headless.
        if (std::string(c.what) == "name claimed") {
            const json other = ticket();
            ASSERT_EQ(post(other, "Claimed", std::string(64, 'b'), recorded_game(other)).status, 201);
        }
        leave_kept_game(t, replay);

        start_window();
        const std::string title = wait_for_title(std::string("TOVLAK - ") + c.told);
        ASSERT_NE(title.find(c.told), std::string::npos) << title << "\n" << stderr_text();
        const std::string line = "tovlak: " + title.substr(std::string("TOVLAK - ").size());
        EXPECT_EQ(stderr_count(line), 1u) << stderr_text();
        // The check above counts the whole line; this one counts its start, so a second refusal
        // that ends differently would be noticed too.
        EXPECT_EQ(stderr_count(std::string("tovlak: ") + c.told), 1u) << stderr_text();
        EXPECT_EQ(kept_count(), c.kept_after);
        EXPECT_EQ(quit_window(), 0) << stderr_text();
    }
}

TEST_F(BoardWindow, WatchPlaysAnEntryOfTheBoard) {
    start_server(0.0);
    const json t = ticket();
    board_client::HttpAnswer posted = post(t, "Shown", std::string(64, 'c'), recorded_game(t));
    ASSERT_EQ(posted.status, 201) << posted.body;
    const std::string id = json::parse(posted.body)["id"];

    // The entry's game plays in the window, until the window is closed.
    start_window({"--watch", id});
    // After a second the window must still be running. SIGTERM then ends it with status 1 and
    // exactly one line, so an entry that failed to play would show in either check.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(waitpid(game_, nullptr, WNOHANG), 0) << stderr_text();
    kill(game_, SIGTERM);
    EXPECT_EQ(reap(game_, 5000ms), 1) << stderr_text();
    game_ = -1;
    EXPECT_EQ(stderr_text(), "tovlak: replay interrupted\n");

    // An entry the board does not have opens no window: one line, status 1.
    const std::string out = capture("env DISPLAY=" + display_ + " timeout 20 " + TOVLAK_BINARY + " --board " + url_ +
                                    " --watch nosuchentry 2>" + (dir_ / "watch.err").string() + "; echo \"status $?\"");
    // Standard error went to the file, so only the echoed status is left here. If the program
    // hung, timeout would end it after 20 s with status 124.
    EXPECT_EQ(out, "status 1");
    const auto lines = test_files::lines_of(test_files::read_file(dir_ / "watch.err"));
    ASSERT_EQ(lines.size(), 1u) << test_files::read_file(dir_ / "watch.err");
    EXPECT_EQ(lines[0].rfind("tovlak: --watch nosuchentry: ", 0), 0u) << lines[0];
}

// A board whose answers are hostile: the window plays on, standard error
// gets no raw control byte, and the kept game is kept unless the board said
// it has it or will never take it.
TEST_F(BoardWindow, AHostileBoardNeitherEndsTheWindowNorReachesTheTerminalRaw) {
    canned_board::CannedBoard canned;
    // Set before leave_kept_game() and start_window(), which both use it. No board server is
    // started in this test.
    url_ = canned.url();
    // The calendar is the one in the kept replay's text below, and the expiry lies far ahead, so
    // the ticket does not lapse.
    const json t = {{"ticket", "t1"},
                    {"calendar", 1766400123},
                    {"adapter", "vga"},
                    {"board", "all"},
                    {"expires", "2999-01-01T00:00:00Z"}};
    // In this raw string the backslashes are sent as they stand: the control characters appear
    // only once the JSON is parsed. The "raw escapes" case sends the bytes themselves.
    const std::string escapes = R"(\u001b[2J\u001b]0;owned\u0007\r\n)";
    struct Case {
        const char* what;
        canned_board::Answer ticket, post;
        const char* told;
        size_t kept_after;
    } cases[] = {
        {"score INT64_MIN",
         {201, t.dump()},
         {201, R"({"id": "g1", "score": -9223372036854775808})"},
         "the board's answer says nothing of the game",
         1},
        {"ranks INT64_MAX",
         {201, t.dump()},
         {201, R"({"score": 7, "ranks": {"all": 9223372036854775807}, "entries": {"all": -9223372036854775808}})"},
         "score 7: rank 9,223,372,036,854,775,807 on the all-time board",
         0},
        {"escapes in every string",
         {201, R"({"ticket": ")" + escapes + R"(", "calendar": -1, "adapter": ")" + escapes + R"("})"},
         {400, R"({"error": ")" + escapes + R"(", "reason": ")" + escapes + R"("})"},
         "the board refuses the game: ",
         0},
        {"raw escapes",
         {503, "\x1b]0;owned\x07\x1b[2J"},
         {500, "\x1b]0;owned\x07\x1b[2J"},
         "the game is not posted yet: HTTP status 500",
         1},
    };
    settings("board_name = Hostile\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(kept_folder());
        // The answers are set before the window starts, because it posts the kept game without
        // waiting for a key.
        canned.answer_tickets(c.ticket);
        canned.answer_posts(c.post);
        leave_kept_game(t, "tovlak-replay 1\nadapter vga\ncalendar 1766400123\nmode game\n");
        start_window();
        ASSERT_TRUE(wait_for_stderr(c.told)) << stderr_text();
        EXPECT_EQ(waitpid(game_, nullptr, WNOHANG), 0) << "the window ended: " << stderr_text();
        EXPECT_EQ(quit_window(), 0) << stderr_text();
        // Newline and the printable bytes 32 to 126 may appear. The window has ended by now, so
        // its output is complete, and an unsigned byte such as 0x9b is reported as 155, not as a
        // negative number.
        for (unsigned char b : stderr_text()) EXPECT_TRUE(b == '\n' || (b >= 32 && b <= 126)) << int(b);
        EXPECT_EQ(kept_count(), c.kept_after);
    }
}

// A name another player holds is asked for again at the next game over,
// and the kept game goes with the new name; tovlak.conf keeps it.
TEST_F(BoardWindow, AClaimedNameIsAskedAgainAtTheNextGameOver) {
    canned_board::CannedBoard canned;
    url_ = canned.url();
    const json t = {{"ticket", "t1"},
                    {"calendar", 1766400123},
                    {"adapter", "vga"},
                    {"board", "all"},
                    {"expires", "2999-01-01T00:00:00Z"}};
    canned.answer_tickets({201, t.dump()});
    canned.answer_posts({409, R"({"error": "the name is claimed by another player", "reason": "name_claimed"})"});
    settings("board_name = Claimed\n");
    leave_kept_game(t, "tovlak-replay 1\nadapter vga\ncalendar 1766400123\nmode game\n");
    start_window();
    ASSERT_TRUE(wait_for_stderr("give another name after your next game")) << stderr_text();
    // Changed only after the refusal was seen, and before the next game ends, so the posting under
    // the new name is accepted.
    canned.answer_posts({201, R"({"score": 5, "ranks": {"all": 1}})"});
    play_to_game_over();
    ASSERT_TRUE(wait_for_stderr("type your name for the board")) << stderr_text();
    std::this_thread::sleep_for(300ms);
    x("xdotool windowfocus --sync " + window_ + " type 'New Name'");
    keys("Return");
    ASSERT_TRUE(wait_for_stderr("score 5: rank 1 on the all-time board", 30s)) << stderr_text();
    // The board takes any post here, so the name that was sent has to be checked in the body
    // itself.
    EXPECT_NE(canned.last_post().find(R"("name":"New Name")"), std::string::npos) << canned.last_post();
    EXPECT_EQ(quit_window(), 0) << stderr_text();
    EXPECT_NE(test_files::read_file(dir_ / "tovlak" / "tovlak.conf").find("board_name = New Name"), std::string::npos);
}

}  // namespace
