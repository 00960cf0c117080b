// The storage behind the boards, SQLite and PostgreSQL alike: a game is
// stored whole with its ticket's use and its name's claim, or not at all;
// the boards' order and ranks; the operator's removal; the recordings
// --keep-replays keeps.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <tuple>
#include <memory>
#include <thread>

#include "board/server/storage.h"
#include "board_fixture.h"

namespace {

using namespace board;

class BoardStorage : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            storage_ = open_storage((scratch_ / "board.sqlite").string(), 8);
        } else {
            cluster_ = std::make_unique<board_test::PostgresCluster>();
            ASSERT_TRUE(cluster_->ready());
            storage_ = open_storage(cluster_->database("board"), 8);
        }
    }

    NewGame game(int n, int32_t score, const std::string& day = "", const std::string& name = "") {
        NewGame g;
        g.ticket_id = "ticket-" + std::to_string(n);
        g.day = day;
        g.name = name.empty() ? "player " + std::to_string(n) : name;
        g.claim = g.name;
        g.player = "hash-of-" + g.name;
        g.score = score;
        g.level = 2;
        g.columns = 7;
        g.ticks = 1000;
        g.played_ms = 60000;
        g.posted_ms = 1714567890000 + n;
        g.recording_hash = "recording-" + std::to_string(n);
        g.recording = compress_recording("the recording of game " + std::to_string(n));
        return g;
    }

    test_files::ScratchDir scratch_{"board-storage"};
    std::unique_ptr<board_test::PostgresCluster> cluster_;
    std::unique_ptr<Storage> storage_;
};

TEST_P(BoardStorage, GamesAreRankedByScoreThenByWhoCameFirst) {
    const Added a = storage_->add_game(game(1, 300));
    const Added b = storage_->add_game(game(2, 500, "2024-05-01"));
    const Added c = storage_->add_game(game(3, 500, "2024-05-01"));
    ASSERT_EQ(c.outcome, AddOutcome::added);
    EXPECT_EQ(a.rank_all, 1);
    EXPECT_EQ(b.rank_all, 1);
    EXPECT_EQ(c.rank_all, 2) << "an equal score ranks below the one posted first";
    EXPECT_EQ(b.rank_daily, 1);
    EXPECT_EQ(c.rank_daily, 2);
    EXPECT_EQ(a.rank_daily, 0);
    // Each board's size as the game was stored.
    EXPECT_EQ(a.entries_all, 1);
    EXPECT_EQ(b.entries_all, 2);
    EXPECT_EQ(c.entries_all, 3);
    EXPECT_EQ(a.entries_daily, 0);
    EXPECT_EQ(b.entries_daily, 1);
    EXPECT_EQ(c.entries_daily, 2);

    const auto all = storage_->board("", 0, 10, true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, b.id);
    EXPECT_EQ(all[1].id, c.id);
    EXPECT_EQ(all[2].id, a.id);
    EXPECT_EQ(all[2].rank, 3);
    EXPECT_EQ(all[0].name, "player 2");
    EXPECT_EQ(all[0].columns, 7);
    EXPECT_TRUE(all[0].has_recording);
    const auto page = storage_->board("", 1, 1, true);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].rank, 2);
    EXPECT_EQ(storage_->board("2024-05-01", 0, 10, true).size(), 2u);
    EXPECT_TRUE(storage_->board("2024-05-02", 0, 10, true).empty());
    EXPECT_EQ(storage_->days(10), std::vector<std::string>{"2024-05-01"});
    EXPECT_EQ(decompress_recording(*storage_->recording(a.id)), "the recording of game 1");
}

// The player's details but the name are kept as one text, given back
// whole by entry(); an entry stored without any keeps an empty object.
TEST_P(BoardStorage, AnEntryKeepsThePlayersOtherDetailsAsOneText) {
    NewGame with = game(1, 300);
    with.details = R"({"motto":"fast \"and\" low"})";
    const Added a = storage_->add_game(with);
    const Added b = storage_->add_game(game(2, 200));
    ASSERT_EQ(b.outcome, AddOutcome::added);
    EXPECT_EQ(storage_->entry(a.id)->details, with.details);
    EXPECT_EQ(storage_->entry(b.id)->details, "{}");
}

// Ranks and the boards' sizes come from counts by score bucket: they agree
// with a count of the entries, across buckets, with ties, after removals,
// and once the counts are made again from the entries alone.
TEST_P(BoardStorage, RanksAreThoseOfACountOfTheEntriesAbove) {
    std::mt19937 random(7);
    std::vector<std::tuple<int32_t, int64_t, std::string>> stored;  // score, id, day
    auto expected_rank = [&](int32_t score, int64_t id, const std::string& day) {
        int64_t above = 0;
        for (const auto& [s, i, d] : stored)
            if ((day.empty() || d == day) && (s > score || (s == score && i < id))) ++above;
        return above + 1;
    };
    auto add = [&](int n) {
        const int32_t score = n % 7 == 0 ? 1000 : static_cast<int32_t>(random() % 3000);  // ties at a bucket's edge
        const std::string day = n % 2 ? "2024-05-01" : "";
        const Added a = storage_->add_game(game(n, score, day));
        ASSERT_EQ(a.outcome, AddOutcome::added);
        stored.emplace_back(score, a.id, day);
        EXPECT_EQ(a.rank_all, expected_rank(score, a.id, "")) << "score " << score;
        EXPECT_EQ(a.entries_all, static_cast<int64_t>(stored.size()));
        if (!day.empty()) {
            EXPECT_EQ(a.rank_daily, expected_rank(score, a.id, day)) << "score " << score;
            EXPECT_EQ(a.entries_daily, std::count_if(stored.begin(), stored.end(),
                                                     [&](const auto& e) { return std::get<2>(e) == day; }));
        }
    };
    for (int n = 1; n <= 150; ++n) add(n);
    for (int k = 0; k < 20; ++k) {
        const size_t at = random() % stored.size();
        ASSERT_TRUE(storage_->remove(std::get<1>(stored[at])));
        stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (int n = 151; n <= 200; ++n) add(n);

    // Counts lost (a database filled by hand): made again at the next start.
    if (GetParam() == "sqlite") {
        storage_.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((scratch_ / "board.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DELETE FROM rank_counts", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        storage_ = open_storage((scratch_ / "board.sqlite").string(), 8);
    } else {
        storage_.reset();
        const auto r = test_files::run_command("psql -q -X '" + cluster_->address("board") + "' -c 'DELETE FROM rank_counts' 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
        storage_ = open_storage(cluster_->address("board"), 8);
    }
    for (int n = 201; n <= 230; ++n) add(n);
}

TEST_P(BoardStorage, AGameThatFailsACheckLeavesNothingBehind) {
    ASSERT_EQ(storage_->add_game(game(1, 300, "", "alice")).outcome, AddOutcome::added);
    NewGame same_ticket = game(2, 900);
    same_ticket.ticket_id = "ticket-1";
    NewGame claimed = game(3, 900, "", "alice");
    claimed.player = "hash-of-someone-else";
    NewGame copy = game(4, 900);
    copy.recording_hash = "recording-1";
    EXPECT_EQ(storage_->add_game(same_ticket).outcome, AddOutcome::ticket_used);
    EXPECT_EQ(storage_->add_game(claimed).outcome, AddOutcome::name_claimed);
    EXPECT_EQ(storage_->add_game(copy).outcome, AddOutcome::recording_posted);
    EXPECT_EQ(storage_->board("", 0, 10, true).size(), 1u);
    EXPECT_FALSE(storage_->ticket_used("ticket-3")) << "a refused game's ticket stays good";
    EXPECT_FALSE(storage_->ticket_used("ticket-4"));
    EXPECT_FALSE(storage_->name_taken_by_other("player 4", "hash-of-player 4"));
    EXPECT_TRUE(storage_->name_taken_by_other("alice", "hash-of-someone-else"));
    EXPECT_FALSE(storage_->name_taken_by_other("alice", "hash-of-alice"));

    NewGame again = game(5, 100, "", "alice");  // the name's own player
    EXPECT_EQ(storage_->add_game(again).outcome, AddOutcome::added);
}

// Many servers' threads posting one ticket at once: one game is stored.
TEST_P(BoardStorage, OneTicketPostedAtOnceFromManyThreadsIsStoredOnce) {
    std::atomic<int> added{0}, used{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            NewGame g = game(100 + i, 100 + i);
            g.ticket_id = "the-one-ticket";
            const auto outcome = storage_->add_game(g).outcome;
            (outcome == AddOutcome::added ? added : used) += outcome == AddOutcome::added || outcome == AddOutcome::ticket_used;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(used, 15);
    EXPECT_EQ(storage_->board("", 0, 100, true).size(), 1u);
}

TEST_P(BoardStorage, TheOperatorRemovesAnEntryAndItsRecording) {
    const Added a = storage_->add_game(game(1, 300));
    const Added b = storage_->add_game(game(2, 200));
    EXPECT_TRUE(storage_->remove(a.id));
    EXPECT_FALSE(storage_->remove(a.id));
    EXPECT_FALSE(storage_->recording(a.id));
    const auto all = storage_->board("", 0, 10, true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, b.id);
    EXPECT_EQ(all[0].rank, 1);
}

TEST_P(BoardStorage, KeepReplaysKeepsTheRecordingsOfEachBoardsFirstN) {
    std::vector<int64_t> ids;
    // All-time: 900, 800 kept; daily 2024-05-01: 300, 200 kept.
    for (auto [n, score, day] : std::vector<std::tuple<int, int, std::string>>{
             {1, 900, ""}, {2, 800, ""}, {3, 700, ""}, {4, 300, "2024-05-01"}, {5, 200, "2024-05-01"}, {6, 100, "2024-05-01"}})
        ids.push_back(storage_->add_game(game(n, score, day)).id);
    storage_->maintain(1714567890000, 2);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(storage_->recording(ids[i]).has_value(), i != 2 && i != 5) << "entry " << i + 1;
    EXPECT_EQ(storage_->board("", 0, 10, true).size(), 6u) << "the entries stay";
}

TEST_P(BoardStorage, UsedTicketsAreForgottenOnceTheyHaveExpired) {
    const int64_t day = 24 * 3600 * 1000;
    storage_->spend_ticket("old", 1000);
    // Spent an hour ago: its ticket lives for a day yet, and stays spent.
    storage_->spend_ticket("hour", 3 * day - 3600 * 1000);
    storage_->spend_ticket("new", 3 * day);
    storage_->maintain(3 * day + 1, 0);
    EXPECT_FALSE(storage_->ticket_used("old"));
    EXPECT_TRUE(storage_->ticket_used("hour"));
    EXPECT_TRUE(storage_->ticket_used("new"));
}

using board_test::made_print;

// A game that plays as an entry for the most part is that entry's, named;
// on another deal, or once the entry is removed, it is a game of its own;
// and an entry's standing and day are read back.
TEST_P(BoardStorage, AGameThatPlaysAsAnEntryIsThatEntrysUntilTheEntryGoes) {
    NewGame first = game(1, 300, "2024-05-01"), copy = game(2, 900), elsewhere = game(3, 500), own = game(4, 100);
    first.play = made_print(5, 400, 400, 0);
    copy.play = made_print(5, 300, 280, 99);
    elsewhere.play = made_print(6, 300, 280, 99);
    own.play = made_print(5, 300, 100, 77);
    const Added a = storage_->add_game(first);
    ASSERT_EQ(a.outcome, AddOutcome::added);
    // The quick look before a game is stored finds the same.
    EXPECT_EQ(storage_->same_game_as(copy.recording_hash, copy.play), a.id);
    EXPECT_EQ(storage_->same_game_as(first.recording_hash, own.play), a.id) << "by its trace";
    EXPECT_EQ(storage_->same_game_as(elsewhere.recording_hash, elsewhere.play), 0);
    const Added refused = storage_->add_game(copy);
    EXPECT_EQ(refused.outcome, AddOutcome::recording_posted);
    EXPECT_EQ(refused.same_as, a.id);
    EXPECT_EQ(storage_->add_game(elsewhere).outcome, AddOutcome::added);
    EXPECT_EQ(storage_->add_game(own).outcome, AddOutcome::added);
    const auto standing = storage_->standing(a.id);
    ASSERT_TRUE(standing);
    EXPECT_EQ(standing->rank_all, 2);
    EXPECT_EQ(standing->day, "2024-05-01");
    EXPECT_EQ(standing->rank_daily, 1);
    EXPECT_EQ(storage_->entry_day(a.id), "2024-05-01");
    EXPECT_EQ(storage_->entry_day(a.id + 1000), std::nullopt);
    ASSERT_TRUE(storage_->remove(a.id));
    EXPECT_EQ(storage_->same_game_as(copy.recording_hash, copy.play), 0);
    EXPECT_EQ(storage_->add_game(copy).outcome, AddOutcome::added);
}

// Tickets are counted by address and by player key in each hour; refusals
// of a ticket's game as too early, by ticket.
TEST_P(BoardStorage, TicketsAreCountedByTheHour) {
    constexpr int64_t hour = 3600 * 1000, at = 1714567890000 / hour * hour;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(storage_->take_ticket_count("a1", i == 2 ? "p1" : "", at + i).by_address, i);
    const TicketTally both = storage_->take_ticket_count("a2", "p1", at + 10);
    EXPECT_EQ(both.by_address, 1);
    EXPECT_EQ(both.by_player, 2);
    EXPECT_EQ(storage_->take_ticket_count("a1", "", at + hour).by_address, 1) << "a new hour";
    EXPECT_EQ(storage_->count_early_refusal("t", at), 1);
    EXPECT_EQ(storage_->count_early_refusal("t", at), 2);
    EXPECT_EQ(storage_->count_early_refusal("u", at), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardStorage, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// A host that takes the connection and never answers (a database stopped
// behind a proxy, a dropped route) is given up after a while, so /readyz and
// the requests say the database is not available instead of hanging.
TEST(BoardStorageErrors, ADatabaseThatNeverAnswersIsGivenUp) {
    const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    socklen_t size = sizeof at;
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(open_storage("postgresql://board@127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/board", 1),
                 StorageError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    close(silent);
}

TEST(BoardStorageErrors, AnUnreachableDatabaseIsReportedWithoutItsPassword) {
    try {
        open_storage("postgresql://board:hunter2secret@127.0.0.1:1/board?connect_timeout=2", 1);
        ADD_FAILURE() << "no database there";
    } catch (const StorageError& e) {
        EXPECT_EQ(std::string(e.what()).find("hunter2secret"), std::string::npos) << e.what();
    }
    const test_files::ScratchDir scratch("board-storage");
    EXPECT_THROW(open_storage((scratch / "no/such/folder/board.sqlite").string(), 1), StorageError);
}

}  // namespace
