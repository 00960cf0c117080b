// The operator's commands on a serving board, SQLite and PostgreSQL alike:
// listing the last entries, blocking a player key and removing its entries
// while the server runs; the retention rule at the server's start; a copy
// of a running board (--backup for SQLite, pg_dump for PostgreSQL)
// restored and served with the same entries and recordings; a database
// newer than the server refused.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "board/server/schema_steps.h"
#include "board_fixture.h"

namespace {

using namespace board_test;
using test_files::ScratchDir;

// Each test runs once per backend, the parameter being "sqlite" or "postgres". The tests hold
// their BoardServer as a local, so it is gone before the cluster and the scratch folder, which
// belong to the fixture, are taken down.
class OperatorServer : public ::testing::TestWithParam<std::string> {
protected:
    // For SQLite db_ stays empty, and the server and the commands both use board.sqlite in the
    // data folder. A cluster that is not ready fails here with a fatal assertion, and gtest then
    // skips the test's body.
    void SetUp() override {
        if (GetParam() == "postgres") {
            cluster_ = std::make_unique<PostgresCluster>();
            ASSERT_TRUE(cluster_->ready());
            db_ = {"--db", cluster_->database("board")};
        }
    }
    // Takes its list by value and appends --db to it, so a server started with these arguments and
    // command() below work on the same database.
    std::vector<std::string> args(std::vector<std::string> more = {}) const {
        more.insert(more.end(), db_.begin(), db_.end());
        return more;
    }
    // tovlak-board with an operator's command, on the test's database.
    test_files::CommandResult command(const std::string& words) const {
        // The words go to the shell unquoted, so a caller quotes a name that has spaces itself, as
        // in ' mallory'. Error output is joined to standard output, and a check on the output sees
        // both.
        std::string line =
            std::string(TOVLAK_BOARD_BINARY) + " --data " + test_files::quoted(scratch_ / "data") + " " + words;
        for (const auto& a : db_) line += " " + test_files::quoted(a);
        return test_files::run_command(line + " 2>&1");
    }
    // A game of its own, posted; the answer.
    HttpReply post_game(int port, const std::string& name, int key) {
        // Every post takes a new ticket. Posts of one key pass the same number (key 1 gives 100
        // each time), so only the ticket's calendar and the shared played_ can tell their games
        // apart.
        const TicketGot t = take_ticket(port);
        return post(port, "/api/games",
                    game_body(t.text, name, player_key(key),
                              text_of(game_unlike(t.calendar, static_cast<uint32_t>(key * 100), played_))));
    }

    ScratchDir scratch_{"board-operator"};
    std::unique_ptr<PostgresCluster> cluster_;
    std::vector<std::string> db_;
    PlayedGames played_;
};

TEST_P(OperatorServer, TheOperatorListsBlocksAndRemovesAPlayerWhileTheBoardServes) {
    BoardServer server(scratch_ / "data", args({"--play-time-scale", "0"}));
    std::map<std::string, std::string> ids;  // name: id
    // MALLORY and MAL2 are two names of one key, 1, with ALICE posted between them. That lets the
    // last two entries leave MALLORY out, and a removal by one name reach the entries of both.
    for (const auto& [name, key] :
         std::vector<std::pair<std::string, int>>{{"MALLORY", 1}, {"ALICE", 2}, {"MAL2", 1}}) {
        const HttpReply r = post_game(server.port(), name, key);
        ASSERT_EQ(r.status, 201) << r.body;
        ids[name] = r.body_json()["id"];
    }

    const auto listed = command("--list-recent 2");
    EXPECT_EQ(listed.status, 0) << listed.output;
    const auto lines = test_files::lines_of(listed.output);
    // A heading and two entries make three lines; fewer would put the indexing below out of range.
    ASSERT_GE(lines.size(), 3u) << listed.output;
    EXPECT_NE(lines[0].find("score"), std::string::npos) << listed.output;
    // rfind with position 0 matches only at the start of the line. The space after the id keeps an
    // id such as 1 from matching a line that begins with 12.
    EXPECT_EQ(lines[1].rfind(ids["MAL2"] + " ", 0), 0u) << "the latest first:\n" << listed.output;
    EXPECT_NE(lines[1].find("MAL2"), std::string::npos);
    EXPECT_NE(lines[1].find(board::day_of(board::now_ms()) + "T"), std::string::npos) << "its time";
    EXPECT_EQ(lines[2].rfind(ids["ALICE"] + " ", 0), 0u) << listed.output;
    EXPECT_EQ(listed.output.find("MALLORY"), std::string::npos) << "only the last two";

    struct Case {
        std::string words;
        int status;
        std::string said;
    };
    // The order matters, as all cases act on one database: the block looks up a name that the
    // later removal takes off the board. ' mallory' finds MALLORY in spite of its case and leading
    // space, and removing MAL2 takes 2 entries because key 1 also posted MALLORY's. Status 0 is a
    // command done, 1 one that could not be carried out, 2 a wrong command line.
    const std::vector<Case> cases = {
        {"--block-player ' mallory'", 0, "blocked the player key that holds the name ' mallory'"},
        {"--remove-player NOBODY", 1, "no player key holds the name 'NOBODY'"},
        {"--block-player NOBODY", 1, "no player key holds the name 'NOBODY'"},
        {"--remove-player MAL2", 0, "removed 2 entries"},
        {"--remove-player MAL2 --block-player MAL2", 2, "one of"},
        {"--backup " + test_files::quoted(scratch_ / "copy"), GetParam() == "postgres" ? 1 : 0,
         GetParam() == "postgres" ? "pg_dump" : "copied"},
        {"--backup " + test_files::quoted(scratch_ / "data/board.sqlite"), 1,
         GetParam() == "postgres" ? "pg_dump" : "the board's own database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const auto r = command(c.words);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }

    // The blocked key's games are refused from now on, under any name; the
    // others' are taken.
    const HttpReply refused = post_game(server.port(), "NEWNAME", 1);
    // By now the key's entries are removed, so the block does not depend on them. It was set by
    // another process, and the running server has to honour it without a restart.
    EXPECT_EQ(refused.status, 403) << refused.body;
    EXPECT_EQ(refused.reason(), "blocked") << refused.body;
    EXPECT_NE(refused.error().find("blocked"), std::string::npos);
    EXPECT_EQ(post_game(server.port(), "BOB", 3).status, 201);
    std::set<std::string> names;
    for (const auto& e : whole_board(server.port())) names.insert(e["name"].get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{"ALICE", "BOB"}));
    // The ids were noted when the games were posted, as the board no longer lists them. A removed
    // entry's recording must be gone too, not just its row on the board.
    for (const char* gone : {"MALLORY", "MAL2"})
        EXPECT_EQ(get(server.port(), "/api/games/" + ids[gone] + "/replay").status, 404) << gone;
    EXPECT_EQ(get(server.port(), "/api/games/" + ids["ALICE"] + "/replay").status, 200);
}

// The rule runs as the server starts: each player's best stays, and the
// board's first, with their recordings; the rest go.
TEST_P(OperatorServer, TheServerKeepsEachBoardsFirstAndEachPlayersBestAtItsStart) {
    std::map<std::string, int64_t> best_of;  // player key: best score
    std::vector<json> posted;
    {
        // The inner scope stops this server before the next one starts on the same data folder and
        // database.
        BoardServer server(scratch_ / "data", args({"--play-time-scale", "0"}));
        // Six games of three players. The board's first entry is also its player's best, so with
        // --keep-entries 1 the rule keeps 3 entries and removes 6 - 3 = 3.
        for (const auto& [name, key] : std::vector<std::pair<std::string, int>>{
                 {"ANN", 1}, {"ANN", 1}, {"ANN", 1}, {"BEN", 2}, {"BEN", 2}, {"CY", 3}}) {
            const HttpReply r = post_game(server.port(), name, key);
            ASSERT_EQ(r.status, 201) << r.body;
            posted.push_back(r.body_json());
            // A name seen for the first time starts at 0 in the map, which works as long as no
            // score is negative.
            best_of[name] = std::max<int64_t>(best_of[name], r.body_json()["score"].get<int64_t>());
        }
        EXPECT_EQ(whole_board(server.port()).size(), 6u) << "nothing goes within a day of the start";
    }
    BoardServer server(scratch_ / "data", args({"--keep-entries", "1"}));
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // poll without descriptors is just a 20 ms sleep. When the 30 seconds run out the loop ends
    // without a failure of its own, and the checks below fail and print the log.
    while (server.log().find("removed ") == std::string::npos && Clock::now() < deadline)
        poll(nullptr, 0, 20);  // the rule's pass runs beside the serving
    const auto kept = whole_board(server.port());
    std::map<std::string, int64_t> kept_scores;
    // A second entry under a name would overwrite the first here, so the map alone could hide one
    // with an equal score; the count of 3 below catches that.
    for (const auto& e : kept) kept_scores[e["name"]] = e["score"];
    EXPECT_EQ(kept_scores, best_of) << server.log();
    EXPECT_EQ(kept.size(), 3u);
    std::set<std::string> kept_ids;
    for (const auto& e : kept) kept_ids.insert(e["id"].get<std::string>());
    for (const json& p : posted)
        EXPECT_EQ(get(server.port(), "/api/games/" + p["id"].get<std::string>() + "/replay").status,
                  kept_ids.count(p["id"]) ? 200 : 404);
    EXPECT_NE(server.log().find("removed 3 entries"), std::string::npos) << server.log();
}

// The last argument names each run after its backend, so a failure reads as .../sqlite or
// .../postgres instead of a number.
INSTANTIATE_TEST_SUITE_P(Backends, OperatorServer, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// A board's entries and each one's recording, as its server serves them.
std::map<std::string, std::pair<json, std::string>> served(int port) {
    // Keyed by id, so two boards compare equal whatever order their entries came in. The board and
    // the recordings are read by separate requests, not as one snapshot, so callers use this only
    // while nothing is being posted.
    std::map<std::string, std::pair<json, std::string>> out;
    for (const json& e : whole_board(port)) {
        const std::string id = e["id"];
        out[id] = {e, get(port, "/api/games/" + id + "/replay").body};
    }
    return out;
}

// A game posted on a restored board is ranked by counts that agree with
// its entries.
void expect_ranks_agree(int port, PlayedGames& played) {
    // Key 77 belongs to no player of the calling tests, which use 1 to 60 and 1 to 12. The caller
    // passes the same played it used for the original board, since the restored one already holds
    // those games.
    const TicketGot t = take_ticket(port);
    const HttpReply r =
        post(port, "/api/games",
             game_body(t.text, "RESTORED", player_key(77), text_of(game_unlike(t.calendar, 7700, played))));
    ASSERT_EQ(r.status, 201) << r.body;
    const auto board = whole_board(port);
    // Places count from 1, so index 0 is place 1. If the new entry is not on the board, place
    // stays 0 and cannot equal a real rank.
    int64_t place = 0;
    for (size_t i = 0; i < board.size(); ++i)
        if (board[i]["id"] == r.body_json()["id"]) place = static_cast<int64_t>(i) + 1;
    EXPECT_EQ(r.body_json()["ranks"]["all"], place);
    EXPECT_EQ(r.body_json()["entries"]["all"], board.size());
}

// --backup copies the board while games are posted to it: the copy, served,
// has every entry it holds whole with its recording, as the board served
// them, and at least the entries stored before it began.
TEST(OperatorBackup, ACopyOfARunningSqliteBoardServesTheSameEntriesAndRecordings) {
    ScratchDir scratch("board-backup");
    PlayedGames played;
    std::map<std::string, std::pair<json, std::string>> before, after;
    {
        // The rate and burst are set far above what this test sends, as it posts up to 60 games
        // and fetches every recording in quick succession.
        BoardServer server(scratch / "data", {"--play-time-scale", "0", "--rate", "100000", "--burst", "100000"});
        // Odd numbers play for the all-time board and even ones for the daily, so the copy holds
        // both kinds. The lambda changes played without a lock: the main thread calls it before
        // the poster starts, and leaves played alone until the poster is joined.
        auto post_one = [&](int n) {
            const TicketGot t = take_ticket(server.port(), n % 2 ? "all" : "daily");
            return post(server.port(), "/api/games",
                        game_body(t.text, "P" + std::to_string(n), player_key(n),
                                  text_of(game_unlike(t.calendar, static_cast<uint32_t>(n * 31), played))));
        };
        for (int n = 1; n <= 20; ++n) ASSERT_EQ(post_one(n).status, 201);
        before = served(server.port());
        // Tells the poster to stop once the backup command has returned; without it the poster
        // would go on to game 60 each time.
        std::atomic<bool> copied{false};
        std::thread poster([&] {
            for (int n = 21; n <= 60 && !copied; ++n) EXPECT_EQ(post_one(n).status, 201);
        });
        const auto r = test_files::run_command(std::string(TOVLAK_BOARD_BINARY) + " --data " +
                                               test_files::quoted(scratch / "data") + " --backup " +
                                               test_files::quoted(scratch / "copy.sqlite") + " 2>&1");
        copied = true;
        poster.join();
        // The result is checked only after the join. A fatal assertion before it would leave the
        // function with the thread still joinable, which ends the whole test program.
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("copied the SQLite database"), std::string::npos) << r.output;
        // Read after the last post, so it holds every entry the copy can have, including those
        // posted during the backup.
        after = served(server.port());
    }
    // The copy must be readable and writable by its owner and closed to everyone else, mode 0600
    // exactly.
    EXPECT_EQ(fs::status(scratch / "copy.sqlite").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Restored: the copy in place of a board's database, with no log of
    // its own beside it.
    fs::create_directories(scratch / "restored");
    fs::copy_file(scratch / "copy.sqlite", scratch / "restored/board.sqlite");
    BoardServer restored(scratch / "restored", {"--play-time-scale", "0"});
    const auto copy = served(restored.port());
    // How many of the later games the copy caught depends on timing, so only the lower bound of
    // the first 20 is fixed.
    EXPECT_GE(copy.size(), before.size());
    for (const auto& [id, entry] : before) EXPECT_TRUE(copy.count(id)) << id;
    for (const auto& [id, entry] : copy) {
        // Stops here because after[id] below would otherwise insert an empty entry for an unknown
        // id and compare with that.
        ASSERT_TRUE(after.count(id)) << id;
        // Fields are compared one by one rather than the whole JSON, since games posted after the
        // copy may change what the board says around an entry.
        EXPECT_EQ(entry.first["score"], after[id].first["score"]) << id;
        EXPECT_EQ(entry.first["name"], after[id].first["name"]) << id;
        EXPECT_EQ(entry.second, after[id].second) << "the recording of " << id;
    }
    expect_ranks_agree(restored.port(), played);
}

// pg_dump of a serving board, pg_restore into a new database: the server
// on it serves the same entries and recordings.
TEST(OperatorBackup, APostgresBoardDumpedAndRestoredServesTheSameEntriesAndRecordings) {
    ScratchDir scratch("board-backup");
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.ready());
    const std::string board = cluster.database("board");
    PlayedGames played;
    std::map<std::string, std::pair<json, std::string>> original;
    {
        BoardServer server(scratch / "data", {"--db", board, "--play-time-scale", "0"});
        for (int n = 1; n <= 12; ++n) {
            const TicketGot t = take_ticket(server.port(), n % 2 ? "all" : "daily");
            ASSERT_EQ(post(server.port(), "/api/games",
                           game_body(t.text, "P" + std::to_string(n), player_key(n),
                                     text_of(game_unlike(t.calendar, static_cast<uint32_t>(n * 31), played))))
                          .status,
                      201);
        }
        // Nothing is posted between this reading and the dump, so the restored board can be
        // compared for full equality, unlike the SQLite copy above.
        original = served(server.port());
        const auto dump = test_files::run_command(
            "pg_dump --format=custom --file=" + test_files::quoted(scratch / "board.dump") + " '" + board + "' 2>&1");
        ASSERT_EQ(dump.status, 0) << dump.output;
    }
    // A second, new database in the same cluster; the first one is left alone, so the restored
    // server cannot be reading the original entries.
    const std::string restored_db = cluster.database("restored");
    const auto restore = test_files::run_command("pg_restore --no-owner --dbname='" + restored_db + "' " +
                                                 test_files::quoted(scratch / "board.dump") + " 2>&1");
    ASSERT_EQ(restore.status, 0) << restore.output;
    BoardServer restored(scratch / "data", {"--db", restored_db, "--play-time-scale", "0"});
    // The schema's version is part of the dump. Were it lost, the server would take the database
    // for an older one and upgrade it.
    EXPECT_EQ(restored.log().find("upgraded"), std::string::npos) << "the dump keeps its version";
    // Guards the comparison below, which two empty boards would also pass.
    ASSERT_EQ(original.size(), 12u);
    EXPECT_EQ(served(restored.port()), original);
    expect_ranks_agree(restored.port(), played);
}

// A first server creates the database and stops; the test then raises the stored version by one
// with SQLite directly, and a second start must fail. Port 0 and status 1 show that it never
// served, and the log must give the reason.
TEST(OperatorSchema, AServerRefusesToStartOnADatabaseNewerThanItself) {
    ScratchDir scratch("board-newer");
    { BoardServer first(scratch / "data"); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((scratch / "data/board.sqlite").c_str(), &db), SQLITE_OK);
    // SQLite keeps the schema's version in user_version. One above the latest is the smallest
    // value that must be refused.
    const std::string newer = "PRAGMA user_version = " + std::to_string(board::latest_schema_version() + 1);
    ASSERT_EQ(sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    BoardServer server(scratch / "data", {}, false);
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(server.stop(), 1);
    EXPECT_NE(server.log().find("newer than this server's"), std::string::npos) << server.log();
}

}  // namespace

namespace {

// A configuration file sets how the server runs, never a command of the
// operator's, which would run instead of the service at each start.
TEST(OperatorSetUp, AConfigurationFileGivesNoCommand) {
    ScratchDir scratch("board-config");
    for (const char* line :
         {"remove-player = MALLORY", "block-player = MALLORY", "list-recent = 5", "backup = copy", "remove = 3"}) {
        // The file is written anew with a single line each time, so each command has to be refused
        // by itself and cannot hide behind another's error. Status 2 is the one a wrong command
        // line gives.
        test_files::write_file(scratch / "board.conf", std::string(line) + "\n");
        const auto r = test_files::run_command(std::string(TOVLAK_BOARD_BINARY) + " --data " +
                                               test_files::quoted(scratch / "data") + " --config " +
                                               test_files::quoted(scratch / "board.conf") + " 2>&1");
        EXPECT_EQ(r.status, 2) << line << ": " << r.output;
        EXPECT_NE(r.output.find("no setting"), std::string::npos) << r.output;
    }
}

// The folder passed to --web is never created in the scratch folder, so the start must fail with
// status 1 before any port is opened, and the message must tell the operator what to run.
TEST(OperatorSetUp, AMissingWebFolderNamesTheCommandThatBuildsIt) {
    ScratchDir scratch("board-no-web");
    BoardServer server(scratch / "data", {"--web", (scratch / "build-web/site").string()}, false);
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(server.stop(), 1);
    EXPECT_NE(server.log().find("is not a folder: `make web`"), std::string::npos) << server.log();
}

}  // namespace
