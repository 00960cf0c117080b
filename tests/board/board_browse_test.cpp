// Reading the boards as the pages do, SQLite and PostgreSQL alike: a page
// at any offset, found from the counts of entries by score, is the page a
// count of every entry gives; keyset pages from a place chain through the
// whole board; a player's games, bests and the names a prefix finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <tuple>

#include "board/server/names.h"
#include "board/server/storage.h"
#include "board_fixture.h"

namespace {

using namespace board;

// Runs three groups of checks against freshly opened storage, once for SQLite and once for
// PostgreSQL. SetUp opens the backend the parameter names, and entries get in through add, whose
// counter makes them distinct and a second apart. The paging test takes one large read as the
// truth and compares smaller reads with it. The test of a player's games uses a few handmade
// entries whose ids it knows. The last test checks a player's combined record against the separate
// queries and against ranks counted from whole boards.
class BoardBrowse : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            storage_ = open_storage((scratch_ / "board.sqlite").string(), 4);
        } else {
            cluster_ = std::make_unique<board_test::PostgresCluster>();
            // A failed assertion here leaves storage_ null, and GoogleTest then skips the test
            // body, so no test runs on a null pointer.
            ASSERT_TRUE(cluster_->ready());
            storage_ = open_storage(cluster_->database("board"), 4);
        }
    }

    // An entry of name, with a score and a day, stored; its id.
    int64_t add(const std::string& name, int32_t score, const std::string& day = "") {
        // Ticket, recording hash, columns and time all come from this counter, which starts at 1,
        // so two entries of one name and score still differ. Times rise with the counter, so
        // latest first means the reverse of the order of adding.
        const int n = ++games_;
        NewGame g;
        g.ticket_id = "browse-ticket-" + std::to_string(n);
        g.day = day;
        g.name = name;
        g.claim = name_claim(name);
        g.player = "player-of-" + g.claim;
        g.score = score;
        g.level = static_cast<int16_t>(1 + n % 9);
        g.columns = n;
        g.posted_ms = 1800000000000 + n * 1000;
        g.recording_hash = "browse-recording-" + std::to_string(n);
        g.recording = compress_recording("recording " + std::to_string(n));
        const Added a = storage_->add_game(g);
        EXPECT_EQ(a.outcome, AddOutcome::added);
        return a.id;
    }

    std::vector<int64_t> ids_of(const std::vector<BoardEntry>& entries) {
        std::vector<int64_t> ids;
        for (const auto& e : entries) ids.push_back(e.id);
        return ids;
    }

    // A thousand entries of 37 players: scores in few buckets and many,
    // ties at buckets' edges, one bucket far above the rest, two days.
    void add_a_thousand() {
        // The fixed seed and the generator's standard sequence give both backends the same scores
        // on each run.
        std::mt19937 random(11);
        for (int n = 0; n < 1000; ++n) {
            // Multiples of 9 tie at 2000 (112 entries) and the other multiples of 13 tie at
            // 999,990 (68 entries), so pages have to break long ties by id.
            const int32_t score = n % 9 == 0 ? 2000 : n % 13 == 0 ? 999'990 : static_cast<int32_t>(random() % 25'000);
            // Player 0 gets 28 entries and the others 27. As 37 and 3 share no factor, each player
            // has entries on both days and some with no day.
            add("player " + std::to_string(n % 37), score, n % 3 == 0 ? "2027-01-02" : n % 3 == 1 ? "2027-01-03" : "");
        }
    }

    // Members are destroyed in reverse order: the storage closes first, then the cluster goes,
    // then the directory holding the SQLite file. Keep storage_ declared after the other two.
    test_files::ScratchDir scratch_{"board-browse"};
    std::unique_ptr<board_test::PostgresCluster> cluster_;
    std::unique_ptr<Storage> storage_;
    int games_ = 0;
};

TEST_P(BoardBrowse, PagesAtAnyOffsetOrPlaceAreThoseOfACountOfEveryEntry) {
    add_a_thousand();
    for (const std::string day : {"", "2027-01-03"}) {
        // The limit of 1000 just covers the thousand entries added; with more, this would no
        // longer be the whole board.
        const auto whole = storage_->board(day, 0, 1000, false);
        const int64_t size = static_cast<int64_t>(whole.size());
        ASSERT_GT(size, 300);
        // The last two offsets lie past the end, where place_at must find nothing and the pages
        // must be empty.
        for (int64_t offset : {int64_t{0}, int64_t{1}, int64_t{99}, int64_t{100}, size / 2, size - 1, size, size + 5}) {
            const auto counted = storage_->board(day, offset, 50, false);
            // The place found from the counts, and the page from there.
            const auto at = storage_->place_at(day, offset);
            ASSERT_EQ(at.has_value(), offset < size) << "board '" << day << "' at " << offset;
            if (at) {
                EXPECT_EQ(ids_of(storage_->board_at(day, at->from, false, 50, false, at->skip)), ids_of(counted))
                    << "board '" << day << "' at " << offset;
            }
            const auto page = board_page(*storage_, day, offset, 50, false);
            EXPECT_EQ(ids_of(page), ids_of(counted)) << "board '" << day << "' at " << offset;
            for (size_t i = 0; i < page.size(); ++i) EXPECT_EQ(page[i].rank, offset + static_cast<int64_t>(i) + 1);
        }
        // Next pages from the last row's place, then back up by previous
        // pages from the first row's: the whole board, in order, each row
        // with its rank.
        std::vector<BoardEntry> down = board_page(*storage_, day, 0, 70, false), page = down;
        while (page.size() == 70) {
            // A page down begins at its place and a page up ends just before it. Ties run by
            // rising id, so id + 1 steps past the last row without repeating it or losing the next
            // one of the same score. The all-time board takes fourteen pages of 70 and one of 20,
            // whose short length ends the loop.
            page = board_page(*storage_, day, BoardCursor{page.back().score, page.back().id + 1}, false, 70, false);
            down.insert(down.end(), page.begin(), page.end());
        }
        EXPECT_EQ(ids_of(down), ids_of(whole)) << "board '" << day << "'";
        for (size_t i = 0; i < down.size(); ++i) ASSERT_EQ(down[i].rank, static_cast<int64_t>(i) + 1);
        std::vector<BoardEntry> up = board_page(*storage_, day, size - 70, 70, false);
        page = up;
        while (page.front().rank > 1) {
            // An upward page still comes best first, so it goes in front of the rows gathered so
            // far without being reversed. The check for an empty page must come before the loop
            // reads page.front() again.
            page = board_page(*storage_, day, BoardCursor{page.front().score, page.front().id}, true, 70, false);
            ASSERT_FALSE(page.empty());
            up.insert(up.begin(), page.begin(), page.end());
        }
        EXPECT_EQ(ids_of(up), ids_of(whole)) << "board '" << day << "'";
        // Index 123 has 123 entries ahead of it, hence rank 124.
        const auto [rank, entries] = storage_->standing(day, {whole[123].score, whole[123].id});
        EXPECT_EQ(rank, 124);
        EXPECT_EQ(entries, size);
    }
}

TEST_P(BoardBrowse, APlayersGamesBestsAndTheNamesAPrefixFinds) {
    const int64_t first = add("Alice", 500, "2027-01-01");
    const int64_t bob = add("Bob", 900, "2027-01-01");
    // The trailing space and the different capitals still give one claim, while the stored name
    // stays as typed.
    const int64_t best_day_one = add("alice ", 700, "2027-01-01");
    const int64_t all_time_best = add("ALICE", 1200);
    add("Alan", 300, "2027-01-02");
    const int64_t day_two = add("Alice", 100, "2027-01-02");
    add("<b>Al</b>", 50);
    const int64_t last = add("Alice", 600, "2027-01-03");

    const auto games = storage_->games_of(name_claim("alice"), 10);
    EXPECT_EQ(ids_of(games), (std::vector<int64_t>{last, day_two, all_time_best, best_day_one, first}))
        << "the claim's games only, latest first";
    ASSERT_EQ(ids_of(storage_->games_of(name_claim("alice"), 2)).size(), 2u);
    EXPECT_TRUE(games[0].has_recording);
    const auto best = storage_->best_of("", name_claim("alice"));
    ASSERT_TRUE(best);
    EXPECT_EQ(best->id, all_time_best);
    EXPECT_EQ(best->score, 1200);
    EXPECT_EQ(storage_->best_of("2027-01-01", name_claim("alice"))->id, best_day_one);
    EXPECT_FALSE(storage_->best_of("2027-01-01", name_claim("alan")));
    // The all-time best leads, then the best of each day, latest day first. The first day gives
    // 700, not 500, and the 1200 has no day of its own to appear under.
    EXPECT_EQ(ids_of(storage_->bests_of(name_claim("alice"), 10)),
              (std::vector<int64_t>{all_time_best, last, day_two, best_day_one}));
    // The limit counts days and not rows: two days come back as three entries with the all-time
    // best.
    EXPECT_EQ(ids_of(storage_->bests_of(name_claim("alice"), 2)), (std::vector<int64_t>{all_time_best, last, day_two}));
    // Bob's single game is both his all-time best and his day's best, so it appears twice.
    EXPECT_EQ(ids_of(storage_->bests_of(name_claim("bob"), 10)), (std::vector<int64_t>{bob, bob}));
    EXPECT_TRUE(storage_->bests_of(name_claim("nobody"), 10).empty());

    struct Search {
        std::string prefix;
        std::vector<std::string> names;  // each claim by its best entry's name, in order
    };
    // Order follows the claim and not the score: Alan with 300 comes before ALICE with 1200. A
    // prefix matches from the start of the name, so "al" does not find "<b>Al</b>".
    const Search searches[] = {
        {"al", {"Alan", "ALICE"}},
        {"ali", {"ALICE"}},
        {"alice", {"ALICE"}},
        {"alicex", {}},
        {"<b>", {"<b>Al</b>"}},
        {"b", {"Bob"}},
        {"c", {}},
        {"~", {}},
    };
    for (const Search& s : searches) {
        std::vector<std::string> names;
        for (const auto& e : storage_->names_from(name_claim(s.prefix), 10)) names.push_back(e.name);
        EXPECT_EQ(names, s.names) << "prefix '" << s.prefix << "'";
    }
    EXPECT_EQ(storage_->names_from(name_claim("a"), 1).size(), 1u);

    std::string claim;
    const auto e = storage_->entry(best_day_one, &claim);
    ASSERT_TRUE(e);
    EXPECT_EQ(claim, name_claim("alice"));
    EXPECT_EQ(e->name, "alice ");
    EXPECT_EQ(e->day, "2027-01-01");
    EXPECT_EQ(e->score, 700);
    EXPECT_TRUE(e->has_recording);
    EXPECT_FALSE(storage_->entry(last + 100));
}

// A player's record, read at once, is what bests_of and games_of read, each
// best ranked as a count of its whole board ranks it.
TEST_P(BoardBrowse, APlayersRecordIsItsBestsRankedAndItsLastGames) {
    add_a_thousand();
    // Rank and size of every entry of each board, counted.
    std::map<std::string, std::map<int64_t, int64_t>> ranks;
    // The right side of the assignment is evaluated first, so size() does not yet count the new
    // entry: the first gets rank 1.
    for (const std::string day : {"", "2027-01-02", "2027-01-03"})
        for (const auto& e : storage_->board(day, 0, 1000, false))
            ranks[day][e.id] = static_cast<int64_t>(ranks[day].size()) + 1;
    // Rank is left out here; the rank of a best is compared with the counted one below.
    auto same = [](const BoardEntry& a, const BoardEntry& b) {
        return std::tie(a.id, a.name, a.score, a.level, a.columns, a.posted_ms, a.day, a.has_recording) ==
               std::tie(b.id, b.name, b.score, b.level, b.columns, b.posted_ms, b.day, b.has_recording);
    };
    struct Limits {
        int games, days;
    };
    // The first limits cut the games, as players have at least 27, but let both days through. The
    // second cut both lists, leaving the all-time best and one day's.
    for (const Limits limits : {Limits{20, 10}, Limits{3, 1}}) {
        for (int n = 0; n <= 37; ++n) {  // player 37 has no entry
            const std::string claim = name_claim("player " + std::to_string(n));
            const std::string where =
                claim + " with " + std::to_string(limits.games) + " games, " + std::to_string(limits.days) + " days";
            const PlayerRecord record = storage_->player_record(claim, limits.games, limits.days);
            const auto games = storage_->games_of(claim, limits.games);
            ASSERT_EQ(record.games.size(), games.size()) << where;
            for (size_t i = 0; i < games.size(); ++i)
                EXPECT_TRUE(same(record.games[i], games[i])) << where << " game " << i;
            const auto bests = storage_->bests_of(claim, limits.days);
            ASSERT_EQ(record.bests.size(), bests.size()) << where;
            for (size_t i = 0; i < bests.size(); ++i) {
                const RankedBest& best = record.bests[i];
                // The first best belongs to the all-time board even when its entry carries a day,
                // so its own day cannot name the board.
                const std::string board = i == 0 ? "" : bests[i].day;
                EXPECT_EQ(best.board, board) << where << " best " << i;
                EXPECT_TRUE(same(best.entry, bests[i])) << where << " best " << i;
                // An id absent from that board reads as 0 from the map, which no real rank equals,
                // so a best put on the wrong board fails here.
                EXPECT_EQ(best.entry.rank, ranks[board][best.entry.id]) << where << " best " << i;
                EXPECT_EQ(best.board_size, static_cast<int64_t>(ranks[board].size())) << where << " best " << i;
            }
            EXPECT_EQ(record.games.empty(), n == 37) << where;
        }
    }
}

// The parameter also becomes the test's name suffix. SetUp takes any value other than "sqlite" as
// PostgreSQL, so a new backend needs its own branch there.
INSTANTIATE_TEST_SUITE_P(Backends, BoardBrowse, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
