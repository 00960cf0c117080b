// What the operator keeps of a board, SQLite and PostgreSQL alike: the
// schema's version, and an older database brought up to it with every
// entry and recording; a newer one refused; the retention rule of
// --keep-entries and --keep-days with the ranks still right after it.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "board/server/dates.h"
#include "board/server/names.h"
#include "board/server/schema_steps.h"
#include "board/server/storage.h"
#include "board_fixture.h"

namespace {

using namespace board;
namespace fs = std::filesystem;

class OperatorStorage : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgres") {
            cluster_ = std::make_unique<board_test::PostgresCluster>();
            ASSERT_TRUE(cluster_->ready());
            address_ = cluster_->database("board");
        } else {
            address_ = (scratch_ / "board.sqlite").string();
        }
    }

    std::unique_ptr<Storage> open() { return open_storage(address_, 8); }

    // One SQL statement on the database outside the server's code; the
    // first column of its rows.
    std::vector<std::string> sql(const std::string& statement) {
        std::vector<std::string> rows;
        if (GetParam() == "postgres") {
            const auto r = test_files::run_command("psql -q -X -t -A '" + address_ + "' -c \"" + statement + "\" 2>&1");
            EXPECT_EQ(r.status, 0) << statement << ": " << r.output;
            for (const auto& line : test_files::lines_of(r.output))
                if (!line.empty()) rows.push_back(line);
            return rows;
        }
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(address_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, statement.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            rows.push_back(text ? text : "");
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }

    // The version the database says it has.
    std::string version() {
        if (GetParam() == "postgres" && sql("SELECT to_regclass('schema_version') IS NULL")[0] == "t") return "none";
        const auto rows =
            GetParam() == "postgres" ? sql("SELECT version FROM schema_version") : sql("PRAGMA user_version");
        return rows.empty() ? "none" : rows[0];
    }
    void set_version(int v) {
        if (GetParam() == "postgres") sql("UPDATE schema_version SET version = " + std::to_string(v));
        else sql("PRAGMA user_version = " + std::to_string(v));
    }
    NewGame game(int n, int32_t score, const std::string& day, const std::string& player) {
        NewGame g;
        g.ticket_id = "ticket-" + std::to_string(n);
        g.day = day;
        g.name = player + " " + std::to_string(n);
        g.claim = g.name;
        g.player = "hash-of-" + player;
        g.score = score;
        g.level = static_cast<int16_t>(1 + n % 9);
        g.columns = 3 * n;
        g.ticks = 1000 + static_cast<uint64_t>(n);
        g.played_ms = 60000;
        g.posted_ms = 1714567890000 + n;
        g.recording_hash = "recording-" + std::to_string(n);
        g.recording = compress_recording("the recording of game " + std::to_string(n));
        return g;
    }

    // Loads the board the servers before versions were kept made (its
    // dump in tests/board/data).
    void load_first_version() {
        const fs::path dump = test_files::source_path("tests/board/data/board-v1." + GetParam() + ".sql");
        if (GetParam() == "postgres") {
            const auto r = test_files::run_command("psql -q -X -v ON_ERROR_STOP=1 -f " + test_files::quoted(dump) +
                                                   " '" + address_ + "' 2>&1");
            ASSERT_EQ(r.status, 0) << r.output;
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(address_.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, test_files::read_file(dump).c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Each entry of a board, in its order, with its recording, read with
    // SQL of its own: "id|name|score|day|recording in hex".
    std::vector<std::string> raw_board(const std::string& day = "") {
        const std::string hex = GetParam() == "postgres" ? "encode(r.data, 'hex')" : "lower(hex(r.data))";
        return sql("SELECT e.id || '|' || e.name || '|' || e.score || '|' || COALESCE(e.day, '') || '|' || " + hex +
                   " FROM entries e JOIN recordings r ON r.entry_id = e.id" +
                   (day.empty() ? "" : " WHERE e.day = '" + day + "'") + " ORDER BY e.score DESC, e.id");
    }
    // The same, as the storage serves it.
    static std::vector<std::string> served_board(Storage& s, const std::string& day = "") {
        std::vector<std::string> out;
        for (const BoardEntry& e : s.board(day, 0, 100, true)) {
            std::string hex;
            for (const unsigned char c : s.recording(e.id).value_or("")) {
                static const char digits[] = "0123456789abcdef";
                hex += digits[c >> 4];
                hex += digits[c & 15];
            }
            out.push_back(std::to_string(e.id) + "|" + e.name + "|" + std::to_string(e.score) + "|" + e.day + "|" +
                          hex);
            EXPECT_TRUE(decompress_recording(s.recording(e.id).value_or(""))) << e.id;
        }
        return out;
    }

    test_files::ScratchDir scratch_{"board-operator"};
    std::unique_ptr<board_test::PostgresCluster> cluster_;
    std::string address_;
};

// A database as the servers before versions were kept made it is brought
// to the latest version at the next start, with every entry and recording.
TEST_P(OperatorStorage, AnOlderDatabaseIsUpgradedWithEveryEntryAndRecording) {
    load_first_version();
    const auto all_before = raw_board();
    const auto days = sql("SELECT day FROM days");
    ASSERT_EQ(days.size(), 1u);
    const auto daily_before = raw_board(days[0]);
    ASSERT_EQ(all_before.size(), 16u);
    ASSERT_GT(daily_before.size(), 0u);

    auto upgraded = open();
    EXPECT_EQ(version(), std::to_string(latest_schema_version()));
    EXPECT_EQ(served_board(*upgraded), all_before);
    EXPECT_EQ(served_board(*upgraded, days[0]), daily_before);
    EXPECT_EQ(raw_board(), all_before);
    // What the new version adds works, and ranks still count right.
    EXPECT_TRUE(upgraded->block_player("ann", 1));
    const Added more = upgraded->add_game(game(31, 250, days[0], "p9"));
    ASSERT_EQ(more.outcome, AddOutcome::added);
    const auto all = upgraded->board("", 0, 100, false);
    const auto at = std::find_if(all.begin(), all.end(), [&](const BoardEntry& e) { return e.id == more.id; });
    ASSERT_NE(at, all.end());
    EXPECT_EQ(more.rank_all, at->rank);
    EXPECT_EQ(more.entries_all, 17);
    EXPECT_EQ(more.entries_daily, static_cast<int64_t>(daily_before.size()) + 1);
    upgraded.reset();
    EXPECT_EQ(served_board(*open()).size(), 17u) << "an upgraded database opens again as it is";
}

// Claims stored before names folded inner spaces and the font's look-alikes
// are folded again at the upgrade: an old board's names stay their players'
// under today's rule, and of two old claims that now fold together the
// player who posted first keeps the name.
TEST_P(OperatorStorage, ClaimsOfTheEarlierRuleAreFoldedAgainAtTheUpgrade) {
    load_first_version();
    const std::string ann = sql("SELECT player FROM names WHERE claim = 'ann'").at(0);
    const std::string ben = sql("SELECT player FROM names WHERE claim = 'ben'").at(0);
    ASSERT_FALSE(sql("SELECT claim FROM names WHERE claim = 'ben ii'").empty()) << "the old board's claim of Ben II";
    auto first_post = [&](const std::string& player) {
        return std::stoll(sql("SELECT MIN(posted_ms) FROM entries WHERE player = '" + player + "'").at(0));
    };
    const std::string first = first_post(ann) < first_post(ben) ? ann : ben, later = first == ann ? ben : ann;
    // Two claims the earlier rule told apart, of two players.
    sql("INSERT INTO names VALUES ('zed one', '" + later + "')");
    sql("INSERT INTO names VALUES ('2ed one', '" + first + "')");

    auto upgraded = open();
    for (const std::string& claim : sql("SELECT claim FROM names")) EXPECT_EQ(claim, name_claim(claim));
    for (const std::string& claim : sql("SELECT DISTINCT claim FROM entries")) EXPECT_EQ(claim, name_claim(claim));
    EXPECT_FALSE(upgraded->name_taken_by_other(name_claim("Zed One"), first));
    EXPECT_TRUE(upgraded->name_taken_by_other(name_claim("ZEDONE"), later));
    EXPECT_FALSE(upgraded->name_taken_by_other(name_claim("Ben 11"), ben));
    EXPECT_TRUE(upgraded->name_taken_by_other(name_claim("BenII"), ann));
}

// An entry stored before an entry's hashes took one row: a row of plays for
// each place of the earlier series, the odd places' (never looked up now)
// stood in for here. The upgrade keeps them: its copies are still refused,
// and when the entry is removed its hashes go with it.
TEST_P(OperatorStorage, AnEntrysHashesOfTheEarlierVersionStillFindItsCopies) {
    NewGame first = game(1, 300, "", "p1"), copy = game(2, 900, "", "p2");
    first.play = board_test::made_print(5, 400, 400, 0);
    copy.play = board_test::made_print(5, 300, 280, 99);
    int64_t id = 0;
    {
        const Added a = open()->add_game(first);
        ASSERT_EQ(a.outcome, AddOutcome::added);
        id = a.id;
    }
    const bool postgres = GetParam() == "postgres";
    for (const char* table : {"play_keys", "play_slots", "play_prints"})
        if (!postgres || std::string(table) == "play_prints") sql(std::string("DROP TABLE ") + table);
    sql("CREATE TABLE IF NOT EXISTS plays (key BIGINT NOT NULL, entry_id BIGINT NOT NULL REFERENCES entries (id) ON DELETE CASCADE,"
        " pieces INTEGER NOT NULL, PRIMARY KEY (key, entry_id))");
    const int n = first.play.checkpoints();
    for (int i = 0; i < n; ++i)
        for (const int64_t key : {first.play.prefix[i], first.play.prefix[i] ^ 0x5A5A5A5A5A5A5A5})
            sql("INSERT INTO plays VALUES (" + std::to_string(key) + ", " + std::to_string(id) + ", 400)");
    // The database as the step of the play prints found it, before the
    // entries' details column of the step after it.
    sql("ALTER TABLE entries DROP COLUMN details");
    set_version(latest_schema_version() - 2);

    auto upgraded = open();
    const std::string keys =
        postgres ? "SELECT COALESCE(SUM(cardinality(keys)), 0) FROM play_prints" : "SELECT COUNT(*) FROM play_keys";
    EXPECT_EQ(sql(keys).at(0), std::to_string(2 * n));
    // On a database that several servers share, the older table stays for
    // a server of the earlier version, emptied of what the new one holds.
    if (postgres) {
        EXPECT_EQ(sql("SELECT COUNT(*) FROM plays").at(0), "0");
    }
    const Added refused = upgraded->add_game(copy);
    EXPECT_EQ(refused.outcome, AddOutcome::recording_posted);
    EXPECT_EQ(refused.same_as, id);
    ASSERT_TRUE(upgraded->remove(id));
    EXPECT_EQ(sql(keys).at(0), "0");
    EXPECT_EQ(upgraded->add_game(copy).outcome, AddOutcome::added);
}

TEST_P(OperatorStorage, ADatabaseNewerThanTheServerIsRefused) {
    open()->add_game(game(1, 100, "", "p"));
    set_version(latest_schema_version() + 1);
    try {
        open();
        ADD_FAILURE() << "a newer database was opened";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server's"), std::string::npos) << e.what();
    }
    EXPECT_EQ(version(), std::to_string(latest_schema_version() + 1)) << "left as it was";
}

// An upgrade is one transaction: a step that fails leaves the database as
// the older server left it, and the next start that can upgrade does.
TEST_P(OperatorStorage, AnUpgradeThatFailsLeavesTheDatabaseAsItWas) {
    load_first_version();
    const auto before = raw_board();
    // In the way of the second step, after its change to the days.
    sql("CREATE TABLE blocked_players (something TEXT)");
    try {
        open();
        ADD_FAILURE() << "the upgrade did not fail";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot upgrade"), std::string::npos) << e.what();
    }
    EXPECT_EQ(version(), GetParam() == "postgres" ? "none" : "0");
    EXPECT_TRUE(sql(GetParam() == "postgres" ? "SELECT column_name FROM information_schema.columns WHERE table_name = "
                                               "'days' AND column_name = 'kept_entries'"
                                             : "SELECT name FROM pragma_table_info('days') WHERE name = 'kept_entries'")
                    .empty())
        << "the step's first change was kept";
    sql("DROP TABLE blocked_players");
    EXPECT_EQ(served_board(*open()), before);
    EXPECT_EQ(version(), std::to_string(latest_schema_version()));
}

// --keep-entries 2 --keep-days 1 on the first of June: each board keeps its
// first two and each player's best on it; the daily boards of the last day,
// and of a day whose tickets may still bring games, stay whole.
TEST_P(OperatorStorage, TheRetentionRuleKeepsEachBoardsFirstNAndEachPlayersBest) {
    auto storage = open();
    const int64_t now = *day_start_seconds("2024-06-01") * 1000 + 3600 * 1000;
    struct Case {
        const char* what;
        int32_t score;
        std::string day, player;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"first of the all-time board", 900, "", "a", true},
        {"second of the all-time board", 800, "", "b", true},
        {"third, and its player has a better", 700, "", "a", false},
        {"its player's best", 100, "", "c", true},
        {"its player's second", 50, "", "c", false},
        {"first of an old day", 300, "2024-05-01", "a", true},
        {"second of an old day", 250, "2024-05-01", "a", true},
        {"third of an old day, its player has a better that day", 200, "2024-05-01", "a", false},
        {"its player's only game that day", 150, "2024-05-01", "d", true},
        {"its player's best that day, not of all time", 120, "2024-05-01", "b", true},
        {"its player's second that day", 110, "2024-05-01", "b", false},
        {"a day whose tickets live", 1, "2024-05-31", "a", true},
        {"a day whose tickets live, again", 0, "2024-05-31", "a", true},
        {"of the last day", 10, "2024-06-01", "a", true},
        {"of the last day, again", 5, "2024-06-01", "a", true},
    };
    std::map<int64_t, const Case*> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Added a = storage->add_game(game(static_cast<int>(i + 1), cases[i].score, cases[i].day, cases[i].player));
        ASSERT_EQ(a.outcome, AddOutcome::added);
        ids[a.id] = &cases[i];
    }
    EXPECT_EQ(storage->keep_entries(now, 2, 1), 4);
    std::set<int64_t> on_board;
    for (const BoardEntry& e : storage->board("", 0, 100, false)) on_board.insert(e.id);
    for (const auto& [id, c] : ids) {
        EXPECT_EQ(on_board.count(id), c->kept ? 1u : 0u) << c->what;
        EXPECT_EQ(storage->recording(id).has_value(), c->kept) << c->what;
    }
    EXPECT_EQ(storage->keep_entries(now, 2, 1), 0) << "a second pass finds nothing";

    // The counts the ranks are summed from lost the removed entries.
    const Added all_time = storage->add_game(game(100, 260, "", "e"));
    EXPECT_EQ(all_time.rank_all, 4);
    EXPECT_EQ(all_time.entries_all, static_cast<int64_t>(on_board.size()) + 1);
    const Added old_day = storage->add_game(game(101, 140, "2024-05-01", "f"));
    EXPECT_EQ(old_day.rank_daily, 4);
    EXPECT_EQ(old_day.entries_daily, 5);

    // A new best leaves the player's old best to go; a smaller N thins a
    // day's board again.
    const Added better = storage->add_game(game(102, 500, "", "c"));
    ASSERT_EQ(better.outcome, AddOutcome::added);
    EXPECT_EQ(storage->keep_entries(now, 1, 1), 2);
    std::vector<int32_t> scores, day_scores;
    for (const BoardEntry& e : storage->board("", 0, 100, false)) scores.push_back(e.score);
    for (const BoardEntry& e : storage->board("2024-05-01", 0, 100, false)) day_scores.push_back(e.score);
    EXPECT_EQ(scores, (std::vector<int32_t>{900, 800, 500, 300, 260, 150, 140, 120, 10, 5, 1, 0}));
    EXPECT_EQ(day_scores, (std::vector<int32_t>{300, 150, 140, 120}));
    EXPECT_EQ(storage->add_game(game(103, 1000, "2024-05-01", "g")).entries_daily, 5);
}

INSTANTIATE_TEST_SUITE_P(Backends, OperatorStorage, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
