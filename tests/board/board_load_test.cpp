// The board under load, on SQLite and on PostgreSQL: 1,000 games from 50
// clients at once are each stored once, a second post of each refused; a
// server killed in the middle of such a burst loses no game it answered
// "accepted" and leaves nothing half-written; two servers on one
// PostgreSQL database see each other's games at once.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "board_fixture.h"

namespace {

using namespace board_test;
using test_files::ScratchDir;

constexpr int clients = 50;
constexpr int games_per_client = 20;

struct Accepted {
    std::string id;
    int64_t calendar;
    uint32_t seed;
    int score;
    std::string name;
};

struct Burst {
    std::mutex mutex;
    std::vector<Accepted> accepted;
    // The seconds of the burst's games, modulo 2048: two games on seconds
    // that deal the same pieces may play alike, and the board takes the
    // second for a copy of the first.
    std::set<int64_t> pieces_taken;
    std::atomic<int> duplicates_refused{0}, unexpected{0}, unanswered{0};
    std::vector<std::string> problems;
};

// A ticket whose second deals pieces no other game of the burst has.
TicketGot take_distinct_ticket(int port, Burst& burst, Clock::time_point deadline) {
    for (;;) {
        TicketGot t = take_ticket(port);
        if (t.status != 201 || Clock::now() > deadline) return t;
        std::lock_guard lock(burst.mutex);
        if (burst.pieces_taken.insert(t.calendar % 2048).second) return t;
    }
}

// Client c posts its games one after another, each twice; stops when the
// server stops answering, or at the deadline.
void run_client(int port, int c, Burst& burst, Clock::time_point deadline) {
    const std::string name = "CLIENT " + std::to_string(c);
    for (int g = 0; g < games_per_client && Clock::now() < deadline; ++g) {
        const TicketGot t = take_distinct_ticket(port, burst, deadline);
        if (t.status != 201) {
            burst.unanswered += t.status == 0;
            if (t.status == 0) return;
            burst.unexpected++;
            continue;
        }
        const uint32_t seed = static_cast<uint32_t>(c * 1000 + g);
        const json body = game_body(t.text, name, player_key(c), text_of(made_game(t.calendar, seed)));
        const HttpReply r = post(port, "/api/games", body);
        if (r.status == 0) {
            burst.unanswered++;
            return;
        }
        if (r.status != 201) {
            burst.unexpected++;
            std::lock_guard lock(burst.mutex);
            burst.problems.push_back(std::to_string(r.status) + " " + r.body);
            continue;
        }
        {
            std::lock_guard lock(burst.mutex);
            burst.accepted.push_back({r.body_json()["id"], t.calendar, seed, r.body_json()["score"], name});
        }
        const HttpReply again = post(port, "/api/games", body);
        if (again.status == 409) burst.duplicates_refused++;
        else if (again.status == 0) return;
        else burst.unexpected++;
    }
}

std::vector<std::string> server_args() {
    return {"--play-time-scale", "0", "--rate", "1000000", "--burst", "1000000", "--queue", "1000", "--workers", "4",
            "--connections-per-address", "1000"};
}

class BoardLoad : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgres") {
            cluster_ = std::make_unique<PostgresCluster>();
            ASSERT_TRUE(cluster_->ready());
            db_ = {"--db", cluster_->database("board")};
        }
    }
    std::vector<std::string> args() const {
        auto a = server_args();
        a.insert(a.end(), db_.begin(), db_.end());
        return a;
    }

    ScratchDir scratch_{"board-load"};
    std::unique_ptr<PostgresCluster> cluster_;
    std::vector<std::string> db_;
};

TEST_P(BoardLoad, AThousandGamesFromFiftyClientsAreEachStoredOnce) {
    BoardServer server(scratch_ / "data", args());
    Burst burst;
    const auto deadline = Clock::now() + std::chrono::seconds(200);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) threads.emplace_back([&, c] { run_client(server.port(), c, burst, deadline); });
    for (auto& t : threads) t.join();

    EXPECT_EQ(burst.accepted.size(), static_cast<size_t>(clients * games_per_client));
    EXPECT_EQ(burst.duplicates_refused, clients * games_per_client);
    EXPECT_EQ(burst.unexpected, 0) << (burst.problems.empty() ? "" : burst.problems[0]);
    EXPECT_EQ(burst.unanswered, 0);

    const auto entries = whole_board(server.port());
    ASSERT_EQ(entries.size(), burst.accepted.size());
    std::map<std::string, json> by_id;
    for (const auto& e : entries) by_id[e["id"]] = e;
    EXPECT_EQ(by_id.size(), entries.size()) << "an id twice on the board";
    int32_t previous = INT32_MAX;
    for (const auto& e : entries) {
        EXPECT_LE(e["score"].get<int32_t>(), previous) << "the board is not in score order";
        previous = e["score"];
    }
    // Each entry is its game, with the score the core gives it (checked
    // here for every tenth).
    for (size_t i = 0; i < burst.accepted.size(); ++i) {
        const Accepted& a = burst.accepted[i];
        ASSERT_TRUE(by_id.count(a.id)) << a.id;
        EXPECT_EQ(by_id[a.id]["score"], a.score);
        EXPECT_EQ(by_id[a.id]["name"], a.name);
        if (i % 10 == 0) {
            EXPECT_EQ(board::verify_replay(made_game(a.calendar, a.seed)).score, a.score);
        }
    }
}

TEST_P(BoardLoad, AServerKilledInABurstKeepsEveryGameItAccepted) {
    Burst burst;
    {
        BoardServer server(scratch_ / "data", args());
        const auto deadline = Clock::now() + std::chrono::seconds(200);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) threads.emplace_back([&, c] { run_client(server.port(), c, burst, deadline); });
        // Killed once a good part of the burst is in.
        for (;;) {
            {
                std::lock_guard lock(burst.mutex);
                if (burst.accepted.size() >= 300) break;
            }
            std::this_thread::yield();
            if (Clock::now() > deadline) break;
        }
        EXPECT_EQ(server.kill_hard(), 128 + SIGKILL);
        for (auto& t : threads) t.join();
    }
    ASSERT_GE(burst.accepted.size(), 300u);
    EXPECT_GT(burst.unanswered, 0) << "the kill came after the burst";

    BoardServer restarted(scratch_ / "data", args());
    const auto entries = whole_board(restarted.port());
    std::map<std::string, json> by_id;
    for (const auto& e : entries) by_id[e["id"]] = e;
    for (const Accepted& a : burst.accepted) {
        ASSERT_TRUE(by_id.count(a.id)) << "game " << a.id << " was accepted but is not on the board";
        EXPECT_EQ(by_id[a.id]["score"], a.score);
    }
    // At most the games whose answers the kill cut off are there besides;
    // each is whole: its recording is there and plays.
    EXPECT_LE(entries.size(), burst.accepted.size() + clients);
    for (const auto& e : entries) {
        const HttpReply r = get(restarted.port(), "/api/games/" + e["id"].get<std::string>() + "/replay");
        ASSERT_EQ(r.status, 200) << "entry " << e["id"] << " has no recording";
        ReplayFile replay;
        std::string error;
        EXPECT_TRUE(parse_replay(r.body, replay, error)) << error;
    }
    if (GetParam() == "sqlite") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((scratch_ / "data/board.sqlite").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // And it goes on taking games.
    const TicketGot t = take_ticket(restarted.port());
    EXPECT_EQ(post(restarted.port(), "/api/games", game_body(t.text, "AFTER", player_key(999), text_of(made_game(t.calendar, 1)))).status, 201);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardLoad, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(BoardPostgres, TwoServersOnOneDatabaseSeeEachOthersGamesAtTheNextRequest) {
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.ready());
    ScratchDir scratch("board-two");
    const std::string db = cluster.database("shared");
    auto args = server_args();
    args.insert(args.end(), {"--db", db, "--secret", (scratch / "secret").string()});
    BoardServer one(scratch / "one", args), two(scratch / "two", args);

    const TicketGot t1 = take_ticket(one.port());
    const HttpReply p1 = post(one.port(), "/api/games", game_body(t1.text, "ONE", player_key(1), text_of(made_game(t1.calendar, 1))));
    ASSERT_EQ(p1.status, 201) << p1.body;
    auto on_two = whole_board(two.port());
    ASSERT_EQ(on_two.size(), 1u);
    EXPECT_EQ(on_two[0]["id"], p1.body_json()["id"]);
    EXPECT_EQ(get(two.port(), "/api/games/" + p1.body_json()["id"].get<std::string>() + "/replay").status, 200);

    // A ticket of one server is good at the other, and good once.
    const TicketGot t2 = take_ticket(one.port());
    const json body = game_body(t2.text, "TWO", player_key(2), text_of(made_game(t2.calendar, 2)));
    const HttpReply p2 = post(two.port(), "/api/games", body);
    EXPECT_EQ(p2.status, 201);
    EXPECT_EQ(p2.body_json()["entries"]["all"], 2) << "the board's size counts the other server's game: " << p2.body;
    EXPECT_EQ(post(one.port(), "/api/games", body).status, 409);
    EXPECT_EQ(whole_board(one.port()).size(), 2u);
    // The name claimed at one is claimed at the other.
    const TicketGot t3 = take_ticket(two.port());
    EXPECT_EQ(post(two.port(), "/api/games", game_body(t3.text, "one", player_key(3), text_of(made_game(t3.calendar, 3)))).status, 409);
    // The daily second is the same on both.
    EXPECT_EQ(take_ticket(one.port(), "daily").calendar, take_ticket(two.port(), "daily").calendar);
}

}  // namespace
