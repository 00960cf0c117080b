// The board under a flood of connections: the slots' rule on its own, then
// the real tovlak-board held by many addresses that send half a request
// (each at its bound, reconnecting when dropped) while honest clients are
// served, and flooded with unfinished bodies while its memory stays bounded
// and is given back once they end.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

#include "board/server/connection_slots.h"
#include "board_fixture.h"

namespace {

using namespace board_test;
using board::ConnectionSlots;
using test_files::ScratchDir;

// ---------------------------------------------------------------- the rule

struct SlotsUnderTest {
    explicit SlotsUnderTest(int max, int per_address, size_t body_bytes = 1 << 20)
        : slots(board::SlotLimits{max, per_address, body_bytes, 1024}) {}
    // Opens a connection at now; its id, or 0 when it is refused.
    uint64_t open(const std::string& key, int64_t now, bool exempt = false) {
        auto progress = std::make_shared<ConnectionSlots::Progress>();
        const auto opened = slots.open(key, exempt, now, progress, [this, progress] { dropped.push_back(progress); });
        if (opened.admission != ConnectionSlots::Admission::admitted) return 0;
        progresses[opened.id] = progress;
        return opened.id;
    }
    void moved(uint64_t id, uint64_t bytes) { progresses.at(id)->bytes += bytes; }
    bool was_dropped(uint64_t id) const {
        for (const auto& p : dropped)
            if (p == progresses.at(id)) return true;
        return false;
    }
    ConnectionSlots slots;
    std::map<uint64_t, std::shared_ptr<ConnectionSlots::Progress>> progresses;
    std::vector<std::shared_ptr<ConnectionSlots::Progress>> dropped;
};

TEST(BoardSlots, AFullServerDropsTheSlowestWaitingConnectionForANewcomer) {
    SlotsUnderTest t(3, 3);
    const uint64_t stalled = t.open("a", 0), prompt = t.open("b", 0), worked = t.open("c", 0);
    t.moved(stalled, 20);     // half a request line in a second
    t.moved(prompt, 200000);  // a body arriving quickly
    t.slots.working(worked);  // its request is being answered
    const uint64_t newcomer = t.open("d", 1000);
    ASSERT_NE(newcomer, 0u);
    EXPECT_TRUE(t.was_dropped(stalled));
    EXPECT_FALSE(t.was_dropped(prompt));
    EXPECT_FALSE(t.was_dropped(worked));
    EXPECT_EQ(t.dropped.size(), 1u);
    // The dropped one still holds its slot until it has closed: the next
    // newcomer makes room again, and the newcomer just admitted (counted
    // ahead by its slack) is not taken for a stalled one.
    const uint64_t second = t.open("e", 1001);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(t.dropped.size(), 2u);
    EXPECT_TRUE(t.was_dropped(prompt));
    EXPECT_FALSE(t.was_dropped(newcomer));
}

TEST(BoardSlots, OnlyWorkingConnectionsFillTheServer) {
    SlotsUnderTest t(2, 2);
    for (const char* key : {"a", "b"}) t.slots.working(t.open(key, 0));
    EXPECT_EQ(t.open("c", 5000), 0u) << "no connection waits on its client: the newcomer is refused";
    EXPECT_TRUE(t.dropped.empty());
}

TEST(BoardSlots, AnAddressHoldingManyConnectionsLosesOneFirst) {
    SlotsUnderTest t(5, 4);
    const uint64_t lone = t.open("honest", 0);
    uint64_t crowd[4];
    for (auto& c : crowd) c = t.open("crowd", 10);  // younger, but four of them
    t.open("newcomer", 100);
    EXPECT_FALSE(t.was_dropped(lone));
    EXPECT_EQ(t.dropped.size(), 1u);
    bool one_of_crowd = false;
    for (uint64_t c : crowd) one_of_crowd = one_of_crowd || t.was_dropped(c);
    EXPECT_TRUE(one_of_crowd);
}

TEST(BoardSlots, TheBoundPerAddressHoldsExceptForTheProxy) {
    SlotsUnderTest t(100, 2);
    EXPECT_NE(t.open("a", 0), 0u);
    const uint64_t second = t.open("a", 0);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(t.open("a", 0), 0u);
    EXPECT_NE(t.open("proxy", 0, true), 0u);
    EXPECT_NE(t.open("proxy", 0, true), 0u);
    EXPECT_NE(t.open("proxy", 0, true), 0u);
    t.slots.close(second);
    EXPECT_NE(t.open("a", 0), 0u) << "a closed connection gives its address's slot back";
    EXPECT_EQ(t.slots.count(), 5);
}

TEST(BoardSlots, ABodyThatFindsTheBudgetTakenDropsTheBodyReadMostSlowly) {
    SlotsUnderTest t(10, 10, 100);
    const uint64_t slow = t.open("a", 0), quick = t.open("b", 0), newcomer = t.open("c", 0);
    ASSERT_TRUE(t.slots.take_body(slow, 60, 0));
    ASSERT_TRUE(t.slots.take_body(quick, 40, 0));
    t.moved(slow, 100);
    t.moved(quick, 30000);
    EXPECT_FALSE(t.slots.take_body(newcomer, 101, 1000)) << "larger than the whole budget";
    EXPECT_TRUE(t.dropped.empty());
    EXPECT_TRUE(t.slots.take_body(newcomer, 50, 1000));
    EXPECT_TRUE(t.was_dropped(slow));
    EXPECT_FALSE(t.was_dropped(quick));
    EXPECT_EQ(t.slots.body_bytes(), 150u) << "the dropped body's memory is counted until it has closed";
    t.slots.close(slow);
    EXPECT_EQ(t.slots.body_bytes(), 90u);
    // Bodies read whole, being handled, are not dropped: a body beyond the
    // budget then is refused.
    t.slots.working(quick);
    t.slots.working(newcomer);
    const uint64_t late = t.open("d", 1000);
    EXPECT_FALSE(t.slots.take_body(late, 20, 2000));
    EXPECT_EQ(t.dropped.size(), 1u);
    t.slots.release_body(quick);
    EXPECT_TRUE(t.slots.take_body(late, 20, 2000)) << "an answered request gives its body's memory back";
    EXPECT_EQ(t.slots.body_bytes(), 70u);
}

// ---------------------------------------------------------------- a flood

// Connections from 127.0.0.2 on, per_address from each address, each
// sending opening and then nothing more; one that the server closes or
// answers is opened again at once (when reconnect). Runs on a thread of its
// own until it goes.
class Flood {
public:
    Flood(int port, int addresses, int per_address, std::string opening, bool reconnect = true)
        : port_(port), opening_(std::move(opening)), reconnect_(reconnect) {
        for (int a = 0; a < addresses; ++a)
            for (int c = 0; c < per_address; ++c) conns_.push_back({-1, a, 0, false, false});
        thread_ = std::thread([this] { run(); });
    }
    ~Flood() { end(); }
    void end() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (auto& c : conns_)
            if (c.fd >= 0) close(c.fd);
        conns_.clear();
    }
    // Connections that have sent all of their opening and are still open.
    int holding() const { return holding_; }
    uint64_t opened() const { return opened_; }
    // Connections the server answered (refused) before it closed them.
    int answered() const { return answered_; }
    // Connections the server closed, answered or not.
    int closed() const { return closed_; }

private:
    struct Conn {
        int fd;
        int address;
        size_t sent;
        bool connected, done;
    };

    void open_one(Conn& c) {
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000002u + static_cast<uint32_t>(c.address));
        bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port_));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        c.sent = 0;
        c.connected = c.done = false;
        ++opened_;
    }

    void lost(Conn& c) {
        char in[16] = {};
        if (recv(c.fd, in, sizeof in, MSG_DONTWAIT) > 8 && std::string(in, 9) == "HTTP/1.1 ") ++answered_;
        close(c.fd);
        c.fd = -1;
        c.done = !reconnect_;
        ++closed_;
    }

    void run() {
        std::vector<pollfd> polls;
        while (!stop_) {
            polls.clear();
            int holding = 0;
            for (auto& c : conns_) {
                if (c.fd < 0 && !c.done) open_one(c);
                const bool sending = c.fd >= 0 && c.sent < opening_.size();
                holding += c.fd >= 0 && !sending;
                polls.push_back({c.fd, static_cast<short>(sending ? POLLOUT : POLLIN), 0});
            }
            holding_ = holding;
            if (poll(polls.data(), polls.size(), 20) <= 0) continue;
            for (size_t i = 0; i < conns_.size(); ++i) {
                Conn& c = conns_[i];
                const short got = polls[i].revents;
                if (c.fd < 0 || got == 0) continue;
                if (got & (POLLIN | POLLERR | POLLHUP)) {
                    lost(c);
                    continue;
                }
                const ssize_t n = send(c.fd, opening_.data() + c.sent, opening_.size() - c.sent, MSG_NOSIGNAL);
                if (n > 0) c.sent += static_cast<size_t>(n);
                else if (errno != EAGAIN) lost(c);
            }
        }
    }

    int port_;
    std::string opening_;
    bool reconnect_;
    std::vector<Conn> conns_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> holding_{0}, answered_{0}, closed_{0};
    std::atomic<uint64_t> opened_{0};
};

// Polls until the condition holds or the deadline passes.
template <typename Condition>
bool within(std::chrono::milliseconds limit, Condition condition) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        pollfd none{-1, 0, 0};
        poll(&none, 0, 20);
    }
    return true;
}

// Twice as many connections as the server has slots, from addresses each
// at its bound, send half a request line and reconnect at once when they
// are dropped; clients that send a whole request are still served.
TEST(BoardFlood, HonestRequestsAreServedWhileHalfRequestsHoldEverySlot) {
    ScratchDir scratch("board-flood");
    BoardServer server(scratch / "data", {"--max-connections", "64", "--connections-per-address", "8", "--rate",
                                          "100000", "--burst", "100000", "--threads", "4"});
    Flood flood(server.port(), 16, 8, "GET /api/boards/all HT");
    ASSERT_TRUE(within(std::chrono::seconds(10), [&] { return flood.holding() >= 64; }))
        << "the flood holds " << flood.holding();
    const uint64_t opened_before = flood.opened();
    int served = 0;
    const int honest = 100;
    for (int i = 0; i < honest; ++i)
        served += http(server.port(), "GET", "/api/boards/all", "", std::chrono::seconds(5)).status == 200;
    EXPECT_EQ(served, honest);
    EXPECT_GT(flood.opened(), opened_before) << "the flood's connections were dropped for the honest ones";
    flood.end();
    EXPECT_TRUE(within(std::chrono::seconds(10), [&] {
        return http(server.port(), "GET", "/api/boards/all", "", std::chrono::seconds(5)).status == 200;
    }));
}

int64_t rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

// Bodies of 2 MiB, each sent but for its last kilobyte, from 128
// connections: only as many as the budget for bodies holds are read at
// once, each newcomer taking the place of the body read most slowly, so a
// client that posts its body promptly is still answered; the memory they
// took is given back once they end.
TEST(BoardFlood, UnfinishedBodiesTakeNoMoreThanTheBudgetAndTheMemoryIsGivenBack) {
    ScratchDir scratch("board-bodies");
    BoardServer server(scratch / "data", {"--body-memory", "16", "--rate", "100000", "--burst", "100000"});
    ASSERT_EQ(get(server.port(), "/api/boards/all").status, 200);
    const int64_t before = rss_kib(server.pid());
    ASSERT_GT(before, 0);

    const size_t body = 2 << 20;
    const std::string opening =
        "POST /api/games HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body) + "\r\n\r\n{\"replay\": \"" + std::string(body - 1024, 'x');
    int64_t peak = before;
    {
        Flood flood(server.port(), 8, 16, opening, false);
        // 16 MiB holds 8 bodies of 2 MiB; the others are dropped in turn.
        EXPECT_TRUE(within(std::chrono::seconds(20),
                           [&] {
                               peak = std::max(peak, rss_kib(server.pid()));
                               return flood.closed() >= 120 && peak - before > 12 * 1024;
                           }))
            << flood.closed() << " dropped, " << (peak - before) << " KiB taken";
        EXPECT_LE(flood.holding(), 8);
        EXPECT_EQ(flood.answered(), 0) << "dropped for room, none refused";
        const HttpReply prompt =
            http(server.port(), "POST", "/api/games", "{\"ticket\": \"x\"}", std::chrono::seconds(5));
        EXPECT_EQ(prompt.status, 400) << "a body sent promptly is read and answered: " << prompt.body;
        peak = std::max(peak, rss_kib(server.pid()));
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps freed memory in quarantine and pads
    // every block: the server's resident memory says nothing of its own.
    std::cout << "RSS before " << before << " KiB, peak " << peak << " KiB (not checked under the sanitizer)\n";
#else
    EXPECT_LT(peak - before, 16 * 1024 + 32 * 1024) << "before " << before << " KiB, peak " << peak << " KiB";
    int64_t after = 0;
    EXPECT_TRUE(within(std::chrono::seconds(20),
                       [&] {
                           after = rss_kib(server.pid());
                           return after - before < 6 * 1024;
                       }))
        << "before " << before << " KiB, peak " << peak << " KiB, after " << after << " KiB";
    std::cout << "RSS before " << before << " KiB, peak " << peak << " KiB, after " << after << " KiB\n";
#endif
}

}  // namespace
