// Load for tovlak-board on 127.0.0.1, bounded in time: clients that post
// games for a while and report the rate and the latency of the posts, and
// the server's memory as it goes.
//
//   tovlak_board_load --port P --seconds S --clients C [--rate R]
//                     [--games made | --games DIR --secret FILE] [--pid PID]
//
// --games made posts short games made for each ticket's second (a ticket
// asked of the server for each); --games DIR posts the recorded games of DIR
// that end in a game over, each on a ticket signed here with the server's
// secret for the game's own second. Each post changes some of the game's
// last keys: a game of about the same length (the mean length of a sample
// of them is printed), which the board replays in full, but which plays as
// an earlier post for the most part, so that most are refused as copies
// once replayed (already_posted); --games made posts games the board takes.
// --rate paces the posts (in all, a second); without it each client posts
// as soon as its last post is answered.
//
//   tovlak_board_load --ready PORT -- COMMAND...
//
// starts the server COMMAND (which must listen on PORT) and prints the time
// until it first answers a board read, then stops it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/server/crypto.h"
#include "board/server/dates.h"
#include "board/server/tickets.h"
#include "board/verify.h"
#include "program/record.h"
#include "program/replay_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Reply {
    int status = 0;
    std::string body;
};

// One request on a keep-alive connection of the client's own.
class Connection {
public:
    explicit Connection(int port) : port_(port) {}
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    Reply request(const std::string& method, const std::string& target, const std::string& body) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0 && !open_connection()) return {};
            const std::string head = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                     "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            if (send_all(head + body)) {
                Reply r = read_reply();
                if (r.status) return r;
            }
            close(fd_);
            fd_ = -1;
        }
        return {};
    }

private:
    bool open_connection() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval tv{30, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
        close(fd_);
        fd_ = -1;
        return false;
    }
    bool send_all(const std::string& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    Reply read_reply() {
        for (;;) {
            const size_t end = in_.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = 0;
                const size_t at = in_.find("Content-Length: ");
                if (at != std::string::npos && at < end) length = std::stoul(in_.substr(at + 16));
                if (in_.size() >= end + 4 + length) {
                    Reply r;
                    r.status = std::stoi(in_.substr(9, 3));
                    r.body = in_.substr(end + 4, length);
                    in_.erase(0, end + 4 + length);
                    return r;
                }
            }
            char buffer[65536];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                in_.clear();
                return {};
            }
            in_.append(buffer, static_cast<size_t>(n));
        }
    }

    int port_;
    int fd_ = -1;
    std::string in_;
};

struct Options {
    int port = 0;
    double seconds = 60;
    int clients = 32;
    double rate = 0;
    std::string games = "made";
    std::string secret;
    int pid = 0;
};

std::string trace_of(const ReplayFile& r) {
    std::string trace;
    (void)board::verify_replay(r, {}, &trace);
    return trace;
}

// The game without the keys it never reads (those typed after its end): the
// shortest run of its first keys that plays it to the same trace.
ReplayFile played_keys_only(ReplayFile r) {
    const std::string whole = trace_of(r);
    size_t low = 0, high = r.keys.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        ReplayFile cut = r;
        cut.keys.resize(mid);
        if (trace_of(cut) == whole) high = mid;
        else low = mid + 1;
    }
    r.keys.resize(high);
    return r;
}

// Recorded games that end in a game over.
std::vector<ReplayFile> load_games(const std::string& dir) {
    std::vector<ReplayFile> games;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".replay") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        ReplayFile r;
        std::string error;
        if (!parse_replay(text.str(), r, error) || r.demo) continue;
        if (board::verify_replay(r).end == board::GameEnd::game_over) games.push_back(played_keys_only(r));
    }
    return games;
}

// A recorded game with some of the last keys it reads changed, picked by the
// post's number: another game from there on (pieces turn or move a row where
// they did not), about as long. Most keys, changed alone, change nothing the
// game does, so it takes many to change the game at all; and as the start is
// the recorded game's, the board refuses most as copies after their replay.
ReplayFile variant(const std::vector<ReplayFile>& recorded, uint64_t post) {
    static constexpr int16_t codes[] = {200, 208, 32};  // Up, Down, Space
    constexpr size_t last_keys = 300, changed = 64;
    ReplayFile game = recorded[post % recorded.size()];
    auto& keys = game.keys;
    std::mt19937_64 random(post);
    const size_t from = keys.size() - std::min(last_keys, keys.size());
    for (size_t n = 0; n < changed; ++n) {
        auto& key = keys[from + random() % (keys.size() - from)];
        int16_t code;
        do code = codes[random() % 3];
        while (code == key.code);
        key.code = code;
    }
    return game;
}

// The mean ticks of the recorded games, and of the first variants of each.
void print_lengths(const std::vector<ReplayFile>& recorded) {
    constexpr uint64_t sample = 20;
    double played = 0, posted = 0;
    for (const ReplayFile& r : recorded) played += static_cast<double>(board::verify_replay(r).ticks);
    for (uint64_t post = 0; post < sample * recorded.size(); ++post)
        posted += static_cast<double>(board::verify_replay(variant(recorded, post)).ticks);
    const double n = static_cast<double>(recorded.size());
    std::printf("games posted: %.0f ticks on average (%.0f variants), the recorded games %.0f; ", posted / (n * sample),
                n * sample, played / n);
    std::fflush(stdout);
}

ReplayFile made_game(int64_t calendar, uint32_t seed) {
    ReplayFile r;
    r.adapter = "vga";
    r.calendar = calendar;
    std::mt19937 random(seed);
    const int16_t codes[] = {200, 208, 32, 203};
    uint64_t call = 0;
    for (int i = 0; i < 12; ++i) {
        call += 3 + random() % 40;
        r.keys.push_back({call, codes[random() % 4]});
    }
    // Enter, which moves nothing in play, now and then: a level's banner
    // that comes goes on at the next one.
    for (int i = 0; i < 400; ++i) r.keys.push_back({call += 50, 13});
    return r;
}

long resident_kb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--port") o.port = std::stoi(value);
        else if (name == "--seconds") o.seconds = std::stod(value);
        else if (name == "--clients") o.clients = std::stoi(value);
        else if (name == "--rate") o.rate = std::stod(value);
        else if (name == "--games") o.games = value;
        else if (name == "--secret") o.secret = value;
        else if (name == "--pid") o.pid = std::stoi(value);
        else return false;
    }
    return o.port > 0 && o.clients > 0 && o.seconds > 0 && o.seconds <= 3600 && (o.games == "made" || !o.secret.empty());
}

// Milliseconds from the start of the command to its first answer.
int time_to_ready(int port, char** command) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(command[0], command);
        _exit(127);
    }
    Connection probe(port);
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(10)) {
        if (probe.request("GET", "/api/boards/all?limit=1", "").status == 200) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::printf("ready %.1f ms\n", ms);
    return ms < 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 4 && std::string(argv[1]) == "--ready" && std::string(argv[3]) == "--") return time_to_ready(std::stoi(argv[2]), argv + 4);
    Options o;
    if (!parse(argc, argv, o)) {
        std::cerr << "usage: tovlak_board_load --port P [--seconds S] [--clients C] [--rate R]"
                     " [--games made | --games DIR --secret FILE] [--pid PID]\n";
        return 2;
    }
    std::vector<ReplayFile> recorded;
    std::unique_ptr<board::TicketSigner> signer;
    if (o.games != "made") {
        recorded = load_games(o.games);
        std::ifstream in(o.secret);
        std::string hex_secret;
        in >> hex_secret;
        const auto secret = board::from_hex(hex_secret);
        if (recorded.empty() || !secret) {
            std::cerr << "no games that end in a game over in " << o.games << ", or no secret in " << o.secret << "\n";
            return 2;
        }
        signer = std::make_unique<board::TicketSigner>(*secret);
        print_lengths(recorded);
    }

    std::mutex mutex;
    std::vector<double> latencies_ms, answered_ms;  // of the posts taken; of every post answered but busy
    std::atomic<long> accepted{0}, refused{0}, busy{0}, failed{0};
    std::map<std::string, long> refusals;  // by reason
    const auto start = Clock::now();
    const auto stop = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    const auto interval = o.rate > 0 ? std::chrono::duration<double>(o.clients / o.rate) : std::chrono::duration<double>(0);
    std::vector<long> memory{resident_kb(o.pid)};

    std::vector<std::thread> threads;
    for (int c = 0; c < o.clients; ++c)
        threads.emplace_back([&, c] {
            Connection conn(o.port);
            std::vector<double> mine, answered;
            auto next = start + std::chrono::duration_cast<Clock::duration>(interval * (static_cast<double>(c) / o.clients));
            for (uint64_t n = 0; Clock::now() < stop; ++n) {
                if (o.rate > 0) {
                    std::this_thread::sleep_until(next);
                    next += std::chrono::duration_cast<Clock::duration>(interval);
                }
                std::string ticket, replay;
                if (signer) {
                    const ReplayFile game = variant(recorded, n * static_cast<uint64_t>(o.clients) + static_cast<uint64_t>(c));
                    board::Ticket t;
                    t.id = board::hex(board::random_bytes(16));
                    t.board = "all";
                    t.day = board::day_of(board::now_ms());
                    t.calendar = game.calendar;
                    t.adapter = game.adapter;
                    t.issued_ms = board::now_ms();
                    ticket = signer->encode(t);
                    replay = tovlak::format_replay(game);
                } else {
                    const Reply t = conn.request("POST", "/api/tickets", R"({"board": "all"})");
                    const json j = json::parse(t.body, nullptr, false);
                    if (t.status != 201 || !j.is_object()) {
                        failed++;
                        continue;
                    }
                    ticket = j["ticket"];
                    replay = tovlak::format_replay(made_game(j["calendar"], static_cast<uint32_t>(c * 1000003 + n)));
                }
                const std::string body = json{{"ticket", ticket}, {"name", "LOAD " + std::to_string(c)},
                                              {"player_key", "load-player-key-" + std::to_string(100000 + c)},
                                              {"replay", replay}}
                                             .dump();
                const auto sent = Clock::now();
                const Reply r = conn.request("POST", "/api/games", body);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                if (r.status != 503 && r.status != 0) answered.push_back(ms);
                if (r.status == 201) {
                    accepted++;
                    mine.push_back(ms);
                } else if (r.status == 503) {
                    busy++;
                } else if (r.status == 0) {
                    failed++;
                } else {
                    refused++;
                    const json j = json::parse(r.body, nullptr, false);
                    std::lock_guard lock(mutex);
                    ++refusals[j.is_object() && j.contains("reason") ? j["reason"].get<std::string>() : std::to_string(r.status)];
                }
            }
            std::lock_guard lock(mutex);
            latencies_ms.insert(latencies_ms.end(), mine.begin(), mine.end());
            answered_ms.insert(answered_ms.end(), answered.begin(), answered.end());
        });
    if (o.pid > 0)
        while (Clock::now() < stop) {
            std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds / 4));
            memory.push_back(resident_kb(o.pid));
        }
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::sort(latencies_ms.begin(), latencies_ms.end());
    std::sort(answered_ms.begin(), answered_ms.end());
    auto percentile = [](const std::vector<double>& sorted, double p) {
        return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))];
    };
    auto pct = [&](double p) { return percentile(latencies_ms, p); };
    // Every post answered, refused ones included: each was replayed in full
    // (a copy is known only from its replay) and went through the writer.
    std::printf("answered %zu: %.1f a second; latency p50 %.1f ms p99 %.1f ms max %.1f ms; ", answered_ms.size(),
                static_cast<double>(answered_ms.size()) / elapsed, percentile(answered_ms, 0.5),
                percentile(answered_ms, 0.99), answered_ms.empty() ? 0.0 : answered_ms.back());
    std::printf("accepted %ld in %.1f s: %.1f a second; latency p50 %.1f ms p99 %.1f ms max %.1f ms; busy %ld refused %ld failed %ld",
                accepted.load(), elapsed, accepted / elapsed, pct(0.5), pct(0.99), latencies_ms.empty() ? 0.0 : latencies_ms.back(),
                busy.load(), refused.load(), failed.load());
    for (const auto& [reason, count] : refusals) std::printf(" (%s %ld)", reason.c_str(), count);
    if (o.pid > 0) {
        std::printf("; server memory (kB)");
        for (long kb : memory) std::printf(" %ld", kb);
    }
    std::printf("\n");
    return 0;
}
