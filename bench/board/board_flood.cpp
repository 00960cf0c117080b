// A bounded flood of a board server on 127.0.0.1, for bench/board_flood.sh:
//
//   tovlak_board_flood slots PORT ADDRESSES PER_ADDRESS HONEST
//     ADDRESSES addresses (127.0.0.2 on) each hold PER_ADDRESS connections
//     that send half a request line and nothing more, opened again at once
//     whenever the server drops or refuses one; meanwhile HONEST requests
//     from other addresses (127.1.0.1 on, ten each) arrive 50 a second, and
//     those answered 200 within a second are counted.
//   tovlak_board_flood bodies PORT PID CONNECTIONS ROUNDS
//     CONNECTIONS connections (16 an address) each post a body of 2 MiB but
//     for its last kilobyte and hold it for 3 seconds, ROUNDS times; the
//     server's resident memory (VmRSS of PID) before, at its peak and 5
//     seconds after each round.
//
// All on one thread with poll; every connection binds its own source
// address of 127/8.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int port = 0;

int open_from(uint32_t source) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    return fd;
}

// A connection that sends what it has to send and then waits for the
// server to answer or close.
struct Conn {
    int fd = -1;
    uint32_t source = 0;
    const std::string* out = nullptr;
    size_t sent = 0;
    std::string in;
    Clock::time_point opened;
    bool honest = false;
};

// What a connection does on the poll's events: true when it has ended.
bool step(Conn& c, short events) {
    if (c.sent < c.out->size() && (events & POLLOUT)) {
        const ssize_t n = send(c.fd, c.out->data() + c.sent, c.out->size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) c.sent += static_cast<size_t>(n);
        else if (errno != EAGAIN) return true;
    }
    if (events & (POLLIN | POLLERR | POLLHUP)) {
        char buffer[4096];
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
        c.in.append(buffer, static_cast<size_t>(n));
        if (c.honest && c.in.find("\r\n") != std::string::npos) return true;
    }
    return false;
}

short wanted(const Conn& c) { return static_cast<short>(POLLIN | (c.sent < c.out->size() ? POLLOUT : 0)); }

uint32_t attacker(int a) { return 0x7f000002u + static_cast<uint32_t>(a); }

int run_slots(int addresses, int per_address, int honest) {
    const std::string half = "GET /api/boards/all HT";
    const std::string whole = "GET /api/boards/all HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::vector<Conn> attack(static_cast<size_t>(addresses * per_address));
    for (size_t i = 0; i < attack.size(); ++i) {
        attack[i].source = attacker(static_cast<int>(i) / per_address);
        attack[i].out = &half;
    }
    std::vector<Conn> honest_conns;
    std::vector<double> latencies;
    int answered_in_time = 0, refused = 0, failed = 0, launched = 0;
    long reopened = 0;
    const auto start = Clock::now();
    // The flood takes its slots first.
    const double warm_up = 2.0, pace = 50.0;
    std::vector<pollfd> polls;
    while (launched < honest || !honest_conns.empty()) {
        for (auto& c : attack)
            if (c.fd < 0) {
                c.fd = open_from(c.source);
                c.sent = 0;
                c.in.clear();
                ++reopened;
            }
        const double t = seconds_since(start);
        while (t > warm_up && launched < honest && launched < (t - warm_up) * pace) {
            Conn c;
            c.source = 0x7f010001u + static_cast<uint32_t>(launched / 10);
            c.out = &whole;
            c.honest = true;
            c.opened = Clock::now();
            c.fd = open_from(c.source);
            ++launched;
            if (c.fd < 0) {
                ++failed;
                continue;
            }
            honest_conns.push_back(std::move(c));
        }
        polls.clear();
        for (auto& c : attack) polls.push_back({c.fd, wanted(c), 0});
        for (auto& c : honest_conns) polls.push_back({c.fd, wanted(c), 0});
        poll(polls.data(), polls.size(), 5);
        for (size_t i = 0; i < attack.size(); ++i)
            if (attack[i].fd >= 0 && polls[i].revents && step(attack[i], polls[i].revents)) {
                close(attack[i].fd);
                attack[i].fd = -1;
            }
        for (size_t i = 0, k = attack.size(); i < honest_conns.size(); ++k) {
            Conn& c = honest_conns[i];
            const double waited = seconds_since(c.opened);
            const bool ended = (polls[k].revents && step(c, polls[k].revents)) || waited > 10;
            if (!ended) {
                ++i;
                continue;
            }
            if (c.in.rfind("HTTP/1.1 200", 0) == 0) {
                latencies.push_back(waited);
                answered_in_time += waited <= 1.0;
            } else if (c.in.rfind("HTTP/1.1 ", 0) == 0) {
                ++refused;
            } else {
                ++failed;
            }
            close(c.fd);
            honest_conns.erase(honest_conns.begin() + static_cast<long>(i));
        }
    }
    for (auto& c : attack)
        if (c.fd >= 0) close(c.fd);
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
    };
    std::printf("flood: %d addresses x %d connections sending half a request line, %ld connections opened in %.1f s\n",
                addresses, per_address, reopened, seconds_since(start));
    std::printf(
        "honest: %d of %d answered 200 within 1 s (%.1f %%); %d refused, %d without an answer; "
        "latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
        answered_in_time, honest, 100.0 * answered_in_time / honest, refused, failed, at(0.5) * 1000, at(0.99) * 1000,
        at(1.0) * 1000);
    return 0;
}

long rss_kib(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

int run_bodies(const std::string& pid, int connections, int rounds) {
    const size_t body = 2 << 20;
    const std::string opening =
        "POST /api/games HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body) + "\r\n\r\n{\"replay\": \"" + std::string(body - 1024, 'x');
    const long first = rss_kib(pid);
    for (int round = 1; round <= rounds; ++round) {
        const long before = rss_kib(pid);
        long peak = before;
        std::vector<Conn> conns(static_cast<size_t>(connections));
        for (size_t i = 0; i < conns.size(); ++i) {
            conns[i].source = attacker(static_cast<int>(i) / 16);
            conns[i].out = &opening;
            conns[i].fd = open_from(conns[i].source);
        }
        int refused = 0, dropped = 0;
        const auto start = Clock::now();
        std::vector<pollfd> polls;
        while (seconds_since(start) < 3) {
            polls.clear();
            for (auto& c : conns) polls.push_back({c.fd, c.fd < 0 ? short(0) : wanted(c), 0});
            poll(polls.data(), polls.size(), 20);
            for (size_t i = 0; i < conns.size(); ++i)
                if (conns[i].fd >= 0 && polls[i].revents && step(conns[i], polls[i].revents)) {
                    refused += conns[i].in.rfind("HTTP/1.1 503", 0) == 0;
                    dropped += conns[i].in.empty();
                    close(conns[i].fd);
                    conns[i].fd = -1;
                }
            peak = std::max(peak, rss_kib(pid));
        }
        int held = 0;
        for (auto& c : conns)
            if (c.fd >= 0) {
                ++held;
                close(c.fd);
            }
        long after = before;
        for (const auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
            poll(nullptr, 0, 100);
            after = rss_kib(pid);
        }
        std::printf(
            "round %d: %d connections posting 2 MiB bodies: %d held at the end, %d dropped for room, %d refused 503; "
            "server RSS before %.1f MB, peak %.1f MB, 5 s after %.1f MB\n",
            round, connections, held, dropped, refused, before / 1024.0, peak / 1024.0, after / 1024.0);
    }
    std::printf("server RSS at the start %.1f MB, at the end %.1f MB\n", first / 1024.0, rss_kib(pid) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "slots" && argc == 6) {
        port = std::atoi(argv[2]);
        return run_slots(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    }
    if (mode == "bodies" && argc == 6) {
        port = std::atoi(argv[2]);
        return run_bodies(argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    }
    std::fprintf(stderr,
                 "usage: tovlak_board_flood slots PORT ADDRESSES PER_ADDRESS HONEST\n"
                 "       tovlak_board_flood bodies PORT PID CONNECTIONS ROUNDS\n");
    return 2;
}
