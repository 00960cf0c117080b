#pragma once
// The board tests' fixtures: the real tovlak-board started on a free port
// of 127.0.0.1, a small HTTP client with deadlines, a PostgreSQL cluster of
// the test's own in a scratch folder, and games made for a ticket's second.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/server/crypto.h"
#include "board/server/dates.h"
#include "board/server/tickets.h"
#include "board/verify.h"
#include "program/record.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "test_files.h"
#include "watchdog.h"

namespace board_test {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- HTTP

struct HttpReply {
    int status = 0;  // 0: no answer (the connection was refused, reset or timed out)
    std::string headers;
    std::string body;
    json body_json() const { return json::parse(body, nullptr, false); }
    std::string error() const { return text_field("error"); }
    std::string reason() const { return text_field("reason"); }
    std::string text_field(const char* key) const {
        const json j = body_json();
        return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
    }
    std::string header(const std::string& name) const {
        std::string lower_headers = headers, lower_name = name + ":";
        for (auto& c : lower_headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : lower_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower_headers.find("\n" + lower_name);
        if (at == std::string::npos) return "";
        const size_t start = at + 1 + lower_name.size(), end = headers.find('\r', start);
        std::string v = headers.substr(start, end - start);
        return v.substr(v.find_first_not_of(' '));
    }
};

inline int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends bytes whole, within the deadline; false when the peer closed.
inline bool send_all(int fd, const std::string& bytes, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything the peer sends until it closes, or until the deadline.
inline std::string read_to_end(int fd, Clock::time_point deadline, bool* closed = nullptr) {
    std::string in;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        in.append(buffer, static_cast<size_t>(n));
    }
    return in;
}

inline HttpReply parse_reply(const std::string& in) {
    HttpReply r;
    const size_t end = in.find("\r\n\r\n");
    if (in.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
    r.status = std::stoi(in.substr(9, 3));
    r.headers = in.substr(0, end + 2);
    r.body = in.substr(end + 4);
    return r;
}

// One request on a connection of its own, answered within the deadline.
// headers: more header lines, each ending in CR LF.
inline HttpReply http(int port, const std::string& method, const std::string& target, const std::string& body = "",
                      std::chrono::milliseconds within = std::chrono::seconds(60), const std::string& headers = "") {
    const auto deadline = Clock::now() + within;
    const int fd = connect_to(port);
    if (fd < 0) return {};
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    if (!body.empty() || method == "POST")
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    send_all(fd, request, deadline);
    const std::string in = read_to_end(fd, deadline);
    close(fd);
    return parse_reply(in);
}

inline HttpReply get(int port, const std::string& target) { return http(port, "GET", target); }
inline HttpReply post(int port, const std::string& target, const json& body) { return http(port, "POST", target, body.dump()); }

// ---------------------------------------------------------------- the server

#ifdef TOVLAK_BOARD_BINARY
// tovlak-board started on a free port with its data folder in a scratch
// folder; stopped (SIGTERM, then SIGKILL) when it goes.
class BoardServer {
public:
    BoardServer(const fs::path& data, std::vector<std::string> extra = {}, bool expect_ready = true) : data_(data) {
        // Tests take tickets by the hundred from one address: a test of the
        // hourly bound gives its own, later on the line, which wins.
        std::vector<std::string> args = {TOVLAK_BOARD_BINARY,  "--data", data.string(), "--listen", "127.0.0.1:0",
                                         "--tickets-per-hour", "1000000"};
        args.insert(args.end(), extra.begin(), extra.end());
        start(args, expect_ready);
    }
    ~BoardServer() { stop(); }
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const fs::path& data() const { return data_; }
    std::string log() const { return test_files::read_file(data_.parent_path() / (data_.filename().string() + ".log")); }

    // The exit status (128 + signal), after SIGTERM.
    int stop() { return end(SIGTERM); }
    int kill_hard() { return end(SIGKILL); }

private:
    void start(std::vector<std::string>& args, bool expect_ready) {
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const std::string log_path = (data_.parent_path() / (data_.filename().string() + ".log")).string();
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // A test killed at its timeout leaves no server behind.
            watchdog::end_with_parent(parent);
            dup2(out[1], 1);
            const int err = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            dup2(err, 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        stdout_ = out[0];
        // Ready when it says where it listens.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        std::string said;
        while (said.find('\n') == std::string::npos) {
            pollfd p{stdout_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char c[256];
            const ssize_t n = read(stdout_, c, sizeof c);
            if (n <= 0) break;
            said.append(c, static_cast<size_t>(n));
        }
        const std::string prefix = "listening on 127.0.0.1:";
        if (said.rfind(prefix, 0) == 0) port_ = std::stoi(said.substr(prefix.size()));
        if (expect_ready) {
            ASSERT_GT(port_, 0) << "the server did not start: " << said << log();
        }
    }

    int end(int signal) {
        if (pid_ <= 0) return status_;
        kill(pid_, signal);
        // A stopped server exits within its grace; then it is killed.
        int status = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        pid_t done = 0;
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            poll(&p, 1, 20);
            char sink[256];
            if (p.revents & POLLIN) (void)!read(stdout_, sink, sizeof sink);
        }
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        close(stdout_);
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

    fs::path data_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    int port_ = 0;
    int status_ = -1;
};
#endif

// ---------------------------------------------------------------- PostgreSQL

// A PostgreSQL cluster of the test's own: made with initdb in a scratch
// folder, listening only on a socket there, run as an unprivileged user
// (nobody, when the tests run as root), stopped and removed at the end.
class PostgresCluster {
public:
    PostgresCluster() {
        bin_ = postgres_bin();
        if (bin_.empty()) {
            ADD_FAILURE()
                << "PostgreSQL's programs are not in /usr/lib/postgresql/*/bin (scripts/deps/board-test.list)";
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "tovlak-pg-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "no scratch folder for PostgreSQL";
            return;
        }
        dir_ = pattern;
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                ADD_FAILURE() << "cannot hand " << dir_ << " to the user nobody";
                return;
            }
            as_user_ = "setpriv --reuid=" + std::to_string(nobody->pw_uid) + " --regid=" + std::to_string(nobody->pw_gid) +
                       " --clear-groups ";
        }
        const std::string data = (dir_ / "data").string();
        auto r = test_files::run_command(as_user_ + bin_ + "/initdb -D '" + data +
                                         "' --auth=trust -U tovlak --no-sync -E UTF8 --no-instructions 2>&1");
        if (r.status != 0) {
            ADD_FAILURE() << "initdb failed: " << r.output;
            return;
        }
        // The server runs as a daemon, outside the test's processes: a
        // watchdog stops it and removes its folder should the test be
        // killed before it does so itself.
        watchdog_ =
            std::make_unique<watchdog::Watchdog>(stop_command() + " >/dev/null; rm -rf '" + dir_.string() + "'");
        start();
    }
    ~PostgresCluster() {
        if (started_) test_files::run_command(stop_command());
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
        if (watchdog_) watchdog_->disarm();
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool ready() const { return started_; }

    // Stops the cluster (its clients' connections end) and starts it again,
    // as an operator's restart of the database does.
    void stop() {
        const auto r = test_files::run_command(as_user_ + bin_ + "/pg_ctl -D '" + (dir_ / "data").string() +
                                               "' -m fast -w -s stop 2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        started_ = r.status != 0;
    }
    void start() {
        const auto r = test_files::run_command(
            as_user_ + bin_ + "/pg_ctl -D '" + (dir_ / "data").string() + "' -o \"-k '" + dir_.string() +
            "' -c listen_addresses='' -c fsync=off -c max_connections=200\" -w -s -l '" + (dir_ / "log").string() +
            "' start 2>&1");
        if (r.status != 0) {
            ADD_FAILURE() << "pg_ctl start failed: " << r.output << test_files::read_file(dir_ / "log");
            return;
        }
        started_ = true;
    }
    // The libpq address of a database, made when it does not exist yet.
    std::string database(const std::string& name) {
        const auto r = test_files::run_command(bin_ + "/psql -q -X '" + address("postgres") + "' -c 'CREATE DATABASE " + name +
                                               "' 2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        return address(name);
    }
    std::string address(const std::string& name) const {
        return "postgresql:///" + name + "?host=" + dir_.string() + "&user=tovlak";
    }

    // The postmaster's process id, from its pid file.
    pid_t postmaster() const {
        const std::string text = test_files::read_file(dir_ / "data" / "postmaster.pid");
        return text.empty() ? -1 : static_cast<pid_t>(std::atol(text.c_str()));
    }

private:
    std::string stop_command() const {
        return as_user_ + bin_ + "/pg_ctl -D '" + (dir_ / "data").string() + "' -m immediate -w -s stop 2>&1";
    }
    static std::string postgres_bin() {
        std::string best;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(e.path() / "bin/initdb") && e.path().string() > best) best = e.path().string();
        return best.empty() ? best : best + "/bin";
    }

    std::string bin_, as_user_;
    fs::path dir_;
    bool started_ = false;
    std::unique_ptr<watchdog::Watchdog> watchdog_;
};

// ---------------------------------------------------------------- games

inline std::string player_key(int n) { return "test-player-key-" + std::to_string(1000000 + n); }

// A ticket of the server's: its text and its calendar second.
struct TicketGot {
    std::string text;
    int64_t calendar = 0;
    int status = 0;
};

inline TicketGot take_ticket(int port, const std::string& board = "all") {
    const HttpReply r = post(port, "/api/tickets", {{"board", board}});
    TicketGot t;
    t.status = r.status;
    const json j = r.body_json();
    if (r.status == 201 && j.is_object()) {
        t.text = j["ticket"];
        t.calendar = j["calendar"];
    }
    return t;
}

// A game on the calendar second: pieces steered by a few keys drawn from
// seed, then left to pile up to a game over. Any such recording is a game
// the core plays to its end.
inline ReplayFile made_game(int64_t calendar, uint32_t seed, int keys = 12) {
    ReplayFile r;
    r.adapter = "vga";
    r.calendar = calendar;
    std::mt19937 random(seed);
    const int16_t codes[] = {200, 208, 32, 203};  // Up, Down, Space, Left
    uint64_t call = 0;
    for (int i = 0; i < keys; ++i) {
        call += 3 + random() % 40;
        r.keys.push_back({call, codes[random() % 4]});
    }
    // Enter, which moves nothing in play, now and then: a level's banner
    // that comes goes on at the next one.
    for (int i = 0; i < 400; ++i) r.keys.push_back({call += 50, 13});
    return r;
}

inline std::string text_of(const ReplayFile& r) { return tovlak::format_replay(r); }

// Where a game's pieces came to rest: n places, the first `shared` of them
// those of every game made here, the rest its own.
inline board::PlayPrint made_print(int deal, size_t n, size_t shared, int16_t own) {
    std::vector<board::RestingPlace> rests(n);
    for (size_t i = 0; i < n; ++i)
        rests[i] = {static_cast<int16_t>(i % 7), static_cast<int16_t>(i < shared ? i % 13 : own),
                    static_cast<int16_t>(i % 5), 0x0F};
    return board::play_print(deal, rests);
}

// Games already made for a board, as it tells games apart: by their
// traces, and by where their pieces came to rest.
struct PlayedGames {
    std::set<std::string> traces;
    std::vector<board::PlayPrint> prints;
};

// A made game that plays unlike each game of played, to which it is added:
// on a second that deals the same pieces, two games' keys may happen to do
// much the same, and the board takes the later for a copy.
inline ReplayFile game_unlike(int64_t calendar, uint32_t seed, PlayedGames& played) {
    for (;; ++seed) {
        ReplayFile game = made_game(calendar, seed);
        std::string trace;
        std::vector<board::RestingPlace> rests;
        board::verify_replay(game, {}, &trace, &rests);
        const board::PlayPrint print = board::play_print(board::deal_of(game), rests);
        const bool alike = played.traces.count(trace) > 0 ||
                           std::any_of(played.prints.begin(), played.prints.end(),
                                       [&](const board::PlayPrint& p) { return board::same_play(p, print); });
        if (alike) continue;
        played.traces.insert(trace);
        played.prints.push_back(print);
        return game;
    }
}

// A recording that waits at a level's banner for a key that comes after
// 40,000,000 keyboard checks, each a second there: a game built to last
// longer than any the verifier plays (its keys alone take hours, which a
// ticket of the day before allows).
inline std::string forever_recording() {
    ReplayFile r;
    std::string error;
    EXPECT_TRUE(parse_replay(
        test_files::read_file(test_files::source_path("tests/replays/reference/smart_77_000.replay")), r, error));
    for (size_t k = 1; k < r.keys.size(); ++k) {
        ReplayFile cut = r;
        cut.keys.resize(k);
        std::string trace;
        play_replay(cut, trace);
        if (trace.find("replay-exhausted") == std::string::npos) continue;
        cut.keys.push_back({40'000'000ull, 13});
        return text_of(cut);
    }
    ADD_FAILURE() << "no banner in the reference game";
    return {};
}

// A ticket signed with the server's own secret (read from its data folder)
// for a game the test chose: an old one, or one for a recorded game's
// second.
inline std::string signed_ticket(const fs::path& data, int64_t calendar, const std::string& adapter = "vga",
                                 int64_t issued_ms = board::now_ms(), const std::string& board = "all") {
    std::string hex_secret = test_files::read_file(data / "secret");
    while (!hex_secret.empty() && hex_secret.back() == '\n') hex_secret.pop_back();
    const auto secret = board::from_hex(hex_secret);
    EXPECT_TRUE(secret) << "no secret in " << data;
    board::Ticket t;
    t.id = board::hex(board::random_bytes(16));
    t.board = board;
    t.day = board::day_of(issued_ms);
    t.calendar = calendar;
    t.adapter = adapter;
    t.issued_ms = issued_ms;
    return board::TicketSigner(secret.value_or("")).encode(t);
}

// Every entry of a board, page by page.
inline std::vector<json> whole_board(int port, const std::string& board = "all") {
    std::vector<json> entries;
    for (int offset = 0;; offset += 100) {
        const HttpReply r = get(port, "/api/boards/" + board + "?limit=100&offset=" + std::to_string(offset));
        EXPECT_EQ(r.status, 200) << r.body;
        const json j = r.body_json();
        if (r.status != 200 || !j.is_object() || j["entries"].empty()) return entries;
        for (const auto& e : j["entries"]) entries.push_back(e);
    }
}

inline json game_body(const std::string& ticket, const std::string& name, const std::string& key, const std::string& replay) {
    return {{"ticket", ticket}, {"name", name}, {"player_key", key}, {"replay", replay}};
}

}  // namespace board_test
