/*
 * Serves the boards from a PostgreSQL database through libpq. A call on the storage borrows one
 * pooled connection through with(), which runs the call's statements there, prepared on first use,
 * and tries once more if the connection broke. Ranks and deep pages come from rank_counts, sums of
 * entries by score, so whatever adds or deletes entries changes those counts in the same
 * transaction. Opening the storage takes a lock shared by the servers, upgrades the schema and
 * fills missing counts before other calls can run.
 */
#include "board/server/storage_postgres.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <map>
#include <tuple>
#include <type_traits>
#include <utility>

#include "board/server/connection_pool.h"
#include "board/server/entry_keeping.h"
#include "board/server/rank_counts.h"
#include "board/server/replay_keeping.h"
#include "board/server/schema_steps.h"

namespace board {

namespace {

// What the pages read of an entry, e being the entries table; the last
// column says whether its recording is kept.
#define TOVLAK_ENTRY_COLUMNS                                                                                   \
    "e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day, EXISTS (SELECT 1 FROM recordings r WHERE " \
    "r.entry_id = e.id)"
// The same eight columns in the same places as the list above, with a plain false for the
// recording, so that entry_of reads either list and the lookup in recordings is saved.
#define TOVLAK_ENTRY_COLUMNS_ONLY "e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day, false"

// The counts of entries by score that ranks are summed from (rank_counts.h),
// made again from the entries when there are none (a database of an older
// server, or one filled by hand).
constexpr const char* recount = R"sql(
DELETE FROM rank_counts;
INSERT INTO rank_counts SELECT '', 1000, score / 1000, 0, COUNT(*) FROM entries GROUP BY score / 1000;
INSERT INTO rank_counts SELECT '', 10, score / 10, 0, COUNT(*) FROM entries GROUP BY score / 10;
INSERT INTO rank_counts SELECT day, 1000, score / 1000, 0, COUNT(*) FROM entries WHERE day IS NOT NULL GROUP BY day, score / 1000;
INSERT INTO rank_counts SELECT day, 10, score / 10, 0, COUNT(*) FROM entries WHERE day IS NOT NULL GROUP BY day, score / 10;
)sql";

// Servers starting at once create the tables one after the other.
constexpr const char* schema_lock = "SELECT pg_advisory_lock(7031977)";
// The lock belongs to the connection's session, not to a transaction: neither COMMIT nor ROLLBACK
// frees it. It must be released on the connection that took it, with the same number, or it stays
// held while that connection waits in the pool.
constexpr const char* schema_unlock = "SELECT pg_advisory_unlock(7031977)";

// One parameter of a statement, passed apart from its text.
struct Param {
    // Numbers travel as decimal text and the server gives them the type the statement calls for.
    // The constructors are implicit so that one braced list can mix strings and integers.
    std::string value;
    // Sent as SQL NULL whatever value holds, which differs from an empty string: an entry without
    // a daily board has a NULL day.
    bool null = false;
    bool binary = false;
    Param(const std::string& v) : value(v) {}
    Param(const char* v) : value(v) {}
    Param(int64_t v) : value(std::to_string(v)) {}
    Param(int32_t v) : value(std::to_string(v)) {}
    // libpq reads a text parameter up to its first zero byte and ignores its length. Compressed
    // data may hold zero bytes, so it has to go in binary format, where the length counts.
    static Param bytes(const std::string& v) {
        Param p(v);
        p.binary = true;
        return p;
    }
    static Param none() {
        Param p("");
        p.null = true;
        return p;
    }
};

// Owns one PGresult and clears it once. Moving leaves the source with a null pointer, which
// PQclear accepts, and copying is ruled out because two owners would clear the same result twice.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result&) = delete;
    int rows() const { return PQntuples(r_); }
    bool is_null(int row, int col) const { return PQgetisnull(r_, row, col); }
    // Built from the length and not from a terminator, so binary column values with zero bytes in
    // them come out whole.
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col), static_cast<size_t>(PQgetlength(r_, row, col)));
    }
    // For results in text format. A NULL column reads as an empty text, which from_chars leaves at
    // 0, so a caller that must tell NULL from 0 asks is_null first.
    int64_t integer(int row, int col) const {
        int64_t v = 0;
        const char* p = PQgetvalue(r_, row, col);
        std::from_chars(p, p + PQgetlength(r_, row, col), v);
        return v;
    }
    // Rows an INSERT or DELETE touched.
    int64_t affected() const {
        // The count comes as text, and is empty for a command that reports none, which gives 0.
        int64_t v = 0;
        const char* p = PQcmdTuples(r_);
        std::from_chars(p, p + std::char_traits<char>::length(p), v);
        return v;
    }

private:
    PGresult* r_;
};

class Connection {
public:
    // One session with the server, its prepared statements and its planner mode. A connection is
    // used by one call at a time, since neither libpq's connection nor the members here are
    // guarded against use by two threads at once.
    explicit Connection(const std::string& address) : c_(connect(address)) {
        if (PQstatus(c_) != CONNECTION_OK) {
            std::string why = c_ ? PQerrorMessage(c_) : "out of memory";
            // A constructor that throws gets no destructor call, so the connection is closed here,
            // and only after its message has been copied out, as the text belongs to it.
            PQfinish(c_);
            while (!why.empty() && why.back() == '\n') why.pop_back();
            throw StorageError("cannot connect to PostgreSQL: " + why);
        }
        // The server's notices ("relation already exists, skipping") are no
        // news for the log.
        PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
        // Prepared, but planned for each call's figures: a plan made for
        // any limit and offset would read a whole board to show one page.
        script("SET plan_cache_mode = force_custom_plan");
    }
    ~Connection() { PQfinish(c_); }

    // A database that does not answer is given up after a while (the
    // address's own connect_timeout, if it has one, comes last and wins).
    static PGconn* connect(const std::string& address) {
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"10", address.c_str(), nullptr};
        // The 1 lets dbname hold a whole connection string, which is taken apart into its settings
        // there. That is why the address goes under this key, and after connect_timeout.
        return PQconnectdbParams(keys, values, 1);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // What libpq last knew, without asking the server: a connection whose server went away while
    // it lay idle can still look healthy until a statement fails on it. with() therefore asks
    // again after an error.
    bool healthy() const { return PQstatus(c_) == CONNECTION_OK; }
    std::string database() const { return PQdb(c_); }
    std::string host() const { return PQhost(c_); }

    // Several statements without parameters.
    void script(const char* sql) { Result r = check(PQexec(c_, sql)); }

    Result run(const char* sql, std::initializer_list<Param> params = {}, bool binary_result = false) {
        // Puts back the planner mode that run_generic may have left. Since BEGIN itself goes
        // through run, the switch is sent before the transaction opens, and a rollback cannot undo
        // it behind generic_'s back.
        plan_generic(false);
        return execute(sql, params, binary_result);
    }
    // A statement whose best plan is the same for any figures (a claim's
    // few rows, by its indexes): planned once a connection, where planning
    // it at each call costs more than running it. Outside a transaction
    // only: a transaction rolled back would take back the mode it set.
    Result run_generic(const char* sql, std::initializer_list<Param> params) {
        plan_generic(true);
        return execute(sql, params, false);
    }

private:
    void plan_generic(bool generic) {
        // Saves a round trip to the server when the mode is already right, which holds for one run
        // after another.
        if (generic == generic_) return;
        script(generic ? "SET plan_cache_mode = force_generic_plan" : "SET plan_cache_mode = force_custom_plan");
        // Set only once the server has taken the change; if script throws, the remembered mode is
        // still the one in force.
        generic_ = generic;
    }

    // The common path of run and run_generic: lays the parameters out in the parallel arrays libpq
    // wants, prepares the statement if this connection has not seen it, and executes it by name.
    Result execute(const char* sql, std::initializer_list<Param> params, bool binary_result) {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Param& p : params) {
            // Points into the Param's own string, which outlives the call because the list belongs
            // to the caller's expression. A null pointer is how libpq is told of a NULL.
            values.push_back(p.null ? nullptr : p.value.data());
            lengths.push_back(static_cast<int>(p.value.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        // Each statement (a constant text of this file) is prepared once a
        // connection, so that it is not planned again at every call.
        auto it = prepared_.find(sql);
        // The lookup compares addresses, not text. A statement's text must therefore stay at its
        // address, unchanged, for as long as the connection lives: a temporary string's address
        // could come back with another text and run the wrong statement. String literals and
        // board_at's static texts meet this.
        if (it == prepared_.end()) {
            const std::string name = "s" + std::to_string(prepared_.size());
            check(PQprepare(c_, name.c_str(), sql, static_cast<int>(values.size()), nullptr));
            // Remembered after the server accepted it, so a failed prepare is tried afresh next
            // time. Names follow the map's size: s0, s1, s2 and so on. Prepared statements outlive
            // a rollback, so the map stays true after one.
            it = prepared_.emplace(sql, name).first;
        }
        return check(PQexecPrepared(c_, it->second.c_str(), static_cast<int>(values.size()), values.data(), lengths.data(),
                                    formats.data(), binary_result ? 1 : 0));
    }

    // Takes over the result in either case: it is handed on inside a Result, or cleared before the
    // throw.
    Result check(PGresult* r) {
        const auto status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(r);
        // libpq gives a null result when it could not send the command or ran out of memory; the
        // reason is then found on the connection. Either text must be copied before PQclear frees
        // it.
        std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(c_);
        PQclear(r);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        throw StorageError("PostgreSQL: " + why);
    }

    PGconn* c_;
    // From a statement's address to its name on the server. It describes this one session, so it
    // goes when the connection does.
    std::map<const char*, std::string> prepared_;
    bool generic_ = false;  // the connection's plan_cache_mode
};

class PostgresStorage : public Storage {
public:
    // The whole preparation runs on a single connection, which holds the schema lock from start to
    // end. A second server starting meanwhile waits at the lock, then finds the tables and counts
    // already made.
    PostgresStorage(const std::string& address, int max_connections)
        : pool_([address] { return std::make_unique<Connection>(address); }, max_connections) {
        with([&](Connection& c) {
            c.run(schema_lock);
            try {
                // Set before the upgrade, whose messages name the database by it.
                description_ = "PostgreSQL database " + c.database() + " on " + c.host();
                upgrade_schema(c, latest_schema_version());
                // recount empties the table before it fills it. In one transaction, a failure
                // between the two leaves the counts as they were, and other servers do not see
                // them half made.
                c.run("BEGIN");
                // The counts are made again only when there are none at all although entries
                // exist. A new database has neither and skips this; counts that are there are left
                // alone, since adding and removing games keeps them up.
                if (c.run("SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM rank_counts) AND EXISTS (SELECT 1 FROM entries)").rows() > 0)
                    c.script(recount);
                c.run("COMMIT");
            } catch (...) {
                // Must come before the unlock: inside a failed transaction PostgreSQL refuses
                // further statements until it is rolled back. When upgrade_schema has already
                // rolled back, this second ROLLBACK only draws a warning.
                rollback(c);
                c.run(schema_unlock);
                throw;
            }
            c.run(schema_unlock);
        });
    }

    bool ticket_used(const std::string& ticket_id) override {
        return with([&](Connection& c) { return c.run("SELECT 1 FROM used_tickets WHERE id = $1", {ticket_id}).rows() > 0; });
    }

    bool name_taken_by_other(const std::string& claim, const std::string& player) override {
        return with([&](Connection& c) {
            const Result r = c.run("SELECT player FROM names WHERE claim = $1", {claim});
            // A name nobody holds is free, and a player's own name is not taken by another; the
            // row count is asked first because an empty result has no row 0 to read.
            return r.rows() > 0 && r.text(0, 0) != player;
        });
    }

    void spend_ticket(const std::string& ticket_id, int64_t now) override {
        with([&](Connection& c) {
            // A ticket already spent keeps its first time, and spending it again is no error.
            c.run("INSERT INTO used_tickets (id, used_ms) VALUES ($1, $2) ON CONFLICT DO NOTHING", {ticket_id, now});
        });
    }

    // Runs the checks and writes of insert in one transaction, and only after it is committed
    // works out what the player is told about ranks.
    Added add_game(const NewGame& g) override {
        return with([&](Connection& c) {
            Added added;
            c.run("BEGIN");
            try {
                added.outcome = insert(c, g, added.id, added.same_as);
            } catch (...) {
                rollback(c);
                throw;
            }
            // By the time a check fails, insert may have written the ticket's use, the name's
            // claim and even the entry. The rollback takes them all back, so a refused game leaves
            // its ticket unspent here; spend_ticket is the call that spends one on a refusal.
            if (added.outcome != AddOutcome::added) {
                rollback(c);
                return added;
            }
            c.run("COMMIT");
            // Read after COMMIT, which has freed the count rows this game had locked, so other
            // games do not wait while ranks are summed. The game's own counts are in by now, so
            // the board's size includes it.
            std::tie(added.rank_all, added.entries_all) = standing_of(c, "", g.score, added.id);
            if (!g.day.empty())
                std::tie(added.rank_daily, added.entries_daily) = standing_of(c, g.day, g.score, added.id);
            return added;
        });
    }

    std::vector<BoardEntry> board(const std::string& day, int64_t offset, int limit, bool with_recordings) override {
        return with([&](Connection& c) {
            // The boards' indexes hold every column shown: a page, and the
            // places before it, are read from the index alone.
            static constexpr const char* queries[2][2] = {
                {"SELECT id, name, score, level, columns, posted_ms, day, false FROM entries"
                 " ORDER BY score DESC, id LIMIT $1 OFFSET $2",
                 "SELECT id, name, score, level, columns, posted_ms, day, false FROM entries"
                 " WHERE day = $3 ORDER BY score DESC, id LIMIT $1 OFFSET $2"},
                {"SELECT e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day,"
                 " EXISTS (SELECT 1 FROM recordings r WHERE r.entry_id = e.id) FROM entries e"
                 " ORDER BY e.score DESC, e.id LIMIT $1 OFFSET $2",
                 "SELECT e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day,"
                 " EXISTS (SELECT 1 FROM recordings r WHERE r.entry_id = e.id) FROM entries e"
                 " WHERE e.day = $3 ORDER BY e.score DESC, e.id LIMIT $1 OFFSET $2"}};
            // The first index asks for the recording lookup, the second for a day. Both bools turn
            // into 0 or 1: a daily page without recordings is queries[0][1].
            const char* sql = queries[with_recordings][!day.empty()];
            // The number of parameters must match the text exactly: only the daily texts have a
            // $3, and the server refuses one too many.
            const Result r = day.empty() ? c.run(sql, {int64_t{limit}, offset}) : c.run(sql, {int64_t{limit}, offset, day});
            std::vector<BoardEntry> entries;
            for (int i = 0; i < r.rows(); ++i) {
                BoardEntry e;
                // OFFSET has skipped exactly offset entries in rank order, so the first row of
                // offset 20 is rank 21.
                e.rank = offset + i + 1;
                e.id = r.integer(i, 0);
                e.name = r.text(i, 1);
                e.score = static_cast<int32_t>(r.integer(i, 2));
                e.level = static_cast<int16_t>(r.integer(i, 3));
                e.columns = static_cast<int32_t>(r.integer(i, 4));
                e.posted_ms = r.integer(i, 5);
                e.day = r.is_null(i, 6) ? "" : r.text(i, 6);
                e.has_recording = r.text(i, 7) == "t";
                entries.push_back(std::move(e));
            }
            return entries;
        });
    }

    std::vector<BoardEntry> board_at(const std::string& day, BoardCursor at, bool before, int limit,
                                     bool with_recordings, int64_t skip) override {
        // Built once and kept for the life of the program. Connections remember statements by
        // address, so texts put together at each call would be prepared anew or mistaken for one
        // another.
        static const auto queries = [] {
            std::array<std::string, 8> q;
            for (int i = 0; i < 8; ++i) {
                // The index is three bits: 4 for recordings, 2 for a daily board, 1 for the page
                // above the cursor. Index 5 is thus the all-time board, above, with recordings.
                const bool recordings = i & 4, daily = i & 2, above = i & 1;
                // The plain comparison of e.score with $1 follows from the bracketed condition and
                // changes no result, but gives the index on scores a bound to start from. Among
                // equal scores the lower id ranks higher, so above means e.id < $2 and the
                // cursor's own entry falls to the downward page.
                q[i] = std::string("SELECT ") + (recordings ? TOVLAK_ENTRY_COLUMNS : TOVLAK_ENTRY_COLUMNS_ONLY) +
                       " FROM entries e WHERE " + (daily ? "e.day = $5 AND " : "") +
                       (above ? "e.score >= $1 AND (e.score > $1 OR e.id < $2) ORDER BY e.score, e.id DESC"
                              : "e.score <= $1 AND (e.score < $1 OR e.id >= $2) ORDER BY e.score DESC, e.id") +
                       " LIMIT $3 OFFSET $4";
            }
            return q;
        }();
        return with([&](Connection& c) {
            // Composes the same three bits the texts were built with: a daily page with
            // recordings, from the cursor down, is 4 + 2 + 0 = 6.
            const char* sql = queries[with_recordings * 4 + !day.empty() * 2 + before].c_str();
            const Result r = day.empty() ? c.run(sql, {at.score, at.id, int64_t{limit}, skip})
                                         : c.run(sql, {at.score, at.id, int64_t{limit}, skip, day});
            auto entries = entries_of(r);
            // The page above is read upward, nearest to the cursor first, so that LIMIT keeps the
            // right entries. From a cursor at 500 with 510, 520 and 530 above it, limit 2 reads
            // 510 and 520, and they are returned as 520, 510.
            if (before) std::reverse(entries.begin(), entries.end());
            return entries;
        });
    }

    std::optional<BoardPlace> place_at(const std::string& day, int64_t offset) override {
        return with([&](Connection& c) -> std::optional<BoardPlace> {
            // The counts summed by bucket from the top down, coarse then fine
            // (rank_counts.h).
            auto walk = [&](int64_t width, int64_t low, int64_t high, int64_t above) {
                // Sums one width's buckets in [low, high), highest scores first. The GROUP BY
                // joins a bucket's stripes into one figure, and above carries the entries already
                // known to stand higher.
                const Result r = c.run(
                    "SELECT bucket, SUM(n) FROM rank_counts WHERE board = $1 AND width = $2 AND bucket >= $3"
                    " AND bucket < $4 GROUP BY bucket ORDER BY bucket DESC",
                    {day, width, low, high});
                int row = 0;
                // Feeds the rows in order and answers false when they run out. In the pair that
                // comes back, first is used as the bucket and second as the number of entries
                // above it.
                return bucket_holding(offset, above, [&](int64_t& bucket, int64_t& n) {
                    if (row == r.rows()) return false;
                    bucket = r.integer(row, 0);
                    n = r.integer(row++, 1);
                    return true;
                });
            };
            const auto coarse = walk(rank_coarse_width, 0, INT32_MAX, 0);
            if (!coarse) return std::nullopt;
            // Fine buckets in a coarse one. With the widths recount writes, 1000 and 10, that is
            // 100, so coarse bucket 12 spans fine buckets 1200 to 1299 and the second walk reads
            // at most 100 sums.
            const int64_t per = rank_coarse_width / rank_fine_width;
            const auto fine = walk(rank_fine_width, coarse->first * per, (coarse->first + 1) * per, coarse->second);
            if (!fine) return std::nullopt;
            // The cursor is the highest score of the fine bucket with id 0, so board_at starts
            // before the bucket's first entry. Fine bucket 1234 of width 10 gives score 12349; if
            // 4997 entries stand above it, offset 5000 leaves a skip of 3.
            return BoardPlace{{static_cast<int32_t>((fine->first + 1) * rank_fine_width - 1), 0},
                              offset - fine->second};
        });
    }

    std::pair<int64_t, int64_t> standing(const std::string& day, BoardCursor at) override {
        return with([&](Connection& c) { return standing_of(c, day, at.score, at.id); });
    }

    std::optional<BoardEntry> entry(int64_t id, std::string* claim) override {
        return with([&](Connection& c) -> std::optional<BoardEntry> {
            const Result r =
                c.run("SELECT " TOVLAK_ENTRY_COLUMNS ", e.claim, e.played_ms, e.details FROM entries e WHERE e.id = $1",
                      {id});
            if (r.rows() == 0) return std::nullopt;
            // Columns 8 to 10 are those added after the eight of TOVLAK_ENTRY_COLUMNS; a column
            // put into that list would shift them. claim may be null when the caller does not want
            // it.
            if (claim) *claim = r.text(0, 8);
            BoardEntry e = entry_of(r, 0);
            e.played_ms = r.integer(0, 9);
            e.details = r.text(0, 10);
            return e;
        });
    }

    std::optional<BoardEntry> best_of(const std::string& day, const std::string& claim) override {
        return with([&](Connection& c) -> std::optional<BoardEntry> {
            // The all-time board has no day to compare with, so it needs a text of its own. Of
            // equal scores the lower id, the earlier entry, is the best.
            const Result r = day.empty() ? c.run("SELECT " TOVLAK_ENTRY_COLUMNS
                                                 " FROM entries e WHERE e.claim = $1"
                                                 " ORDER BY e.score DESC, e.id LIMIT 1",
                                                 {claim})
                                         : c.run("SELECT " TOVLAK_ENTRY_COLUMNS
                                                 " FROM entries e WHERE e.claim = $1 AND e.day = $2"
                                                 " ORDER BY e.score DESC, e.id LIMIT 1",
                                                 {claim, day});
            if (r.rows() == 0) return std::nullopt;
            return entry_of(r, 0);
        });
    }

    // The recursive part walks from the claim's latest day to the next lower one until n reaches
    // $2, reading no day's other entries. When the days run out, MAX gives a NULL row, which stops
    // the walk and joins no entry. With days at 5 and two days played, d holds two days and one
    // NULL. The extra column part only puts the all-time best first; entries_of does not read it.
    std::vector<BoardEntry> bests_of(const std::string& claim, int days) override {
        return with([&](Connection& c) {
            // The best, then the claim's days one after the other down its
            // index, each its best.
            return entries_of(c.run(
                "(SELECT " TOVLAK_ENTRY_COLUMNS
                ", 0 AS part FROM entries e WHERE e.claim = $1"
                " ORDER BY e.score DESC, e.id LIMIT 1)"
                " UNION ALL (WITH RECURSIVE d (day, n) AS ("
                " SELECT MAX(day), 1 FROM entries WHERE claim = $1 AND day IS NOT NULL"
                " UNION ALL SELECT (SELECT MAX(day) FROM entries WHERE claim = $1 AND day IS NOT NULL AND day < d.day),"
                " n + 1 FROM d WHERE d.day IS NOT NULL AND n < $2)"
                " SELECT " TOVLAK_ENTRY_COLUMNS
                ", 1 FROM d JOIN entries e ON e.id = (SELECT id FROM entries"
                " WHERE claim = $1 AND day = d.day ORDER BY score DESC, id LIMIT 1))"
                " ORDER BY part, day DESC",
                {claim, int64_t{days}}));
        });
    }

    std::vector<BoardEntry> games_of(const std::string& claim, int limit) override {
        return with([&](Connection& c) {
            return entries_of(c.run("SELECT " TOVLAK_ENTRY_COLUMNS
                                    " FROM entries e WHERE e.claim = $1 ORDER BY e.id DESC LIMIT $2",
                                    {claim, int64_t{limit}}));
        });
    }

    // Part 0 is the all-time best, 1 a day's best and 2 one of the last games. Sorting by part,
    // then board downward, then id downward gives the latest day first and, as the games have a
    // NULL board, the latest game first. The two branches that count within a fine bucket differ
    // only in the day, so that each can use its own index.
    PlayerRecord player_record(const std::string& claim, int games, int days) override {
        // The bests as bests_of reads them, each ranked as standing_of
        // ranks it (in its own board's fine bucket: the all-time board's
        // index or the day's), then the last games; part says which is
        // which, board which board a best is on.
        static constexpr const char* sql =
            "WITH RECURSIVE d (day, n) AS ("
            " SELECT MAX(day), 1 FROM entries WHERE claim = $1 AND day IS NOT NULL"
            " UNION ALL SELECT (SELECT MAX(day) FROM entries WHERE claim = $1 AND day IS NOT NULL AND day < d.day),"
            " n + 1 FROM d WHERE d.day IS NOT NULL AND n < $2),"
            " bests (id, score, board, part) AS ("
            " (SELECT id, score, '', 0 FROM entries WHERE claim = $1 ORDER BY score DESC, id LIMIT 1)"
            " UNION ALL SELECT b.id, b.score, d.day, 1 FROM d CROSS JOIN LATERAL (SELECT id, score FROM entries"
            " WHERE claim = $1 AND day = d.day ORDER BY score DESC, id LIMIT 1) b)"
            " SELECT " TOVLAK_ENTRY_COLUMNS
            ", b.part, b.board,"
            " (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = b.board AND width = $4"
            "    AND bucket > b.score / $4)"
            " + (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = b.board AND width = $5"
            "    AND bucket > b.score / $5 AND bucket < (b.score / $4 + 1) * ($4 / $5))"
            " + CASE WHEN b.part = 0 THEN (SELECT COUNT(*) FROM entries x WHERE x.score >= b.score / $5 * $5"
            "    AND x.score < b.score / $5 * $5 + $5 AND (x.score > b.score OR (x.score = b.score AND x.id < b.id)))"
            "   ELSE (SELECT COUNT(*) FROM entries x WHERE x.day = b.board AND x.score >= b.score / $5 * $5"
            "    AND x.score < b.score / $5 * $5 + $5 AND (x.score > b.score OR (x.score = b.score AND x.id < b.id)))"
            "   END + 1,"
            " (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = b.board AND width = $4)"
            " FROM bests b JOIN entries e ON e.id = b.id"
            " UNION ALL SELECT " TOVLAK_ENTRY_COLUMNS
            ", 2, NULL, 0, 0"
            " FROM (SELECT * FROM entries WHERE claim = $1 ORDER BY id DESC LIMIT $3) e"
            " ORDER BY 9, 10 DESC, 1 DESC";
        return with([&](Connection& c) {
            // run_generic may be used as no transaction is open here. Being one statement, it sees
            // one state of the database: a best, its rank and its board's size belong together
            // even while games are posted.
            const Result r =
                c.run_generic(sql, {claim, int64_t{days}, int64_t{games}, rank_coarse_width, rank_fine_width});
            PlayerRecord record;
            for (int i = 0; i < r.rows(); ++i) {
                BoardEntry e = entry_of(r, i);
                // Games carry placeholders for rank and size, so their rank is left at 0 and the
                // remaining columns are not read.
                if (r.integer(i, 8) == 2) {
                    record.games.push_back(std::move(e));
                    continue;
                }
                e.rank = r.integer(i, 10);
                // The board column is an empty string for the all-time best, as RankedBest wants
                // it, and not NULL.
                record.bests.push_back({r.text(i, 9), std::move(e), r.integer(i, 11)});
            }
            return record;
        });
    }

    // COLLATE "C" compares bytes whatever the database's locale; a locale's own order could put
    // claims with the prefix outside the range. For prefix "an" the range takes "ann" and "an~"
    // but not "ao". The limit applies to names before their entries are joined, so a name that has
    // no entry left drops out and the list may be shorter than limit.
    std::vector<BoardEntry> names_from(const std::string& prefix, int limit) override {
        return with([&](Connection& c) {
            // Claims hold space to tilde only: every one that starts with the
            // prefix sorts, byte by byte, below the prefix and DEL.
            return entries_of(c.run("SELECT " TOVLAK_ENTRY_COLUMNS_ONLY " FROM (SELECT claim FROM names"
                                    " WHERE claim COLLATE \"C\" >= $1 AND claim COLLATE \"C\" < $2 ORDER BY claim "
                                    "COLLATE \"C\" LIMIT $3) AS n"
                                    " JOIN LATERAL (SELECT * FROM entries x WHERE x.claim = n.claim ORDER BY x.score "
                                    "DESC, x.id LIMIT 1) AS e"
                                    " ON true ORDER BY n.claim COLLATE \"C\"",
                                    {prefix, prefix + '\x7f', int64_t{limit}}));
        });
    }

    std::vector<std::string> days(int limit) override {
        return with([&](Connection& c) {
            // Read from its own small table and not from the entries. Nothing in this class
            // deletes a day, so one stays listed even when its entries are gone.
            const Result r = c.run("SELECT day FROM days ORDER BY day DESC LIMIT $1", {int64_t{limit}});
            std::vector<std::string> out;
            for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
            return out;
        });
    }

    std::optional<std::string> recording(int64_t id) override {
        return with([&](Connection& c) -> std::optional<std::string> {
            // Asks for a binary result: the column's bytes arrive as they are, ready for
            // decompress_recording, where the text format would spell them out escaped.
            const Result r = c.run("SELECT data FROM recordings WHERE entry_id = $1", {id}, true);
            if (r.rows() == 0) return std::nullopt;
            return r.text(0, 0);
        });
    }

    bool remove(int64_t id) override {
        return with([&](Connection& c) {
            c.run("BEGIN");
            try {
                // FOR UPDATE holds the row until the end. Two removals of one entry then run one
                // after the other, and the second finds no row, so the counts are lowered once.
                // Score and day are read here because they are gone after the DELETE.
                const Result entry = c.run("SELECT score, day FROM entries WHERE id = $1 FOR UPDATE", {id});
                if (entry.rows() == 0) {
                    rollback(c);
                    return false;
                }
                const auto score = static_cast<int32_t>(entry.integer(0, 0));
                const std::string day = entry.is_null(0, 1) ? "" : entry.text(0, 1);
                c.run("DELETE FROM recordings WHERE entry_id = $1", {id});
                c.run("DELETE FROM entries WHERE id = $1", {id});
                // Takes off what insert added: the same score and id lead to the same buckets and
                // stripe. The all-time board goes before the day's, as in insert, so that
                // transactions lock count rows in one order and do not wait for each other in a
                // circle.
                count_rank(c, "", score, id, -1);
                if (!day.empty()) count_rank(c, day, score, id, -1);
                c.run("COMMIT");
                return true;
            } catch (...) {
                rollback(c);
                throw;
            }
        });
    }

    void maintain(int64_t now, int64_t keep_replays) override {
        with([&](Connection& c) {
            // Two days, 172,800,000 ms, counted from when the ticket was used.
            c.run("DELETE FROM used_tickets WHERE used_ms < $1", {now - int64_t{2 * 24 * 3600 * 1000}});
            forget_old_counts(c, now);
            if (keep_replays <= 0) return;
            // The last entry of a board whose recording its place still keeps: with keep_replays
            // 100, the one at OFFSET 99. nullopt means that the board has fewer entries than that,
            // so none lies beyond.
            auto last_kept = [&](const std::string& day) -> std::optional<Rank> {
                const Result r =
                    day.empty() ? c.run("SELECT score, id FROM entries ORDER BY score DESC, id LIMIT 1 OFFSET $1",
                                        {keep_replays - 1})
                                : c.run("SELECT score, id FROM entries WHERE day = $2 ORDER BY score DESC, id LIMIT 1 OFFSET $1",
                                        {keep_replays - 1, day});
                if (r.rows() == 0) return std::nullopt;
                return Rank{static_cast<int32_t>(r.integer(0, 0)), r.integer(0, 1)};
            };
            const auto all_last = last_kept("");
            // With fewer than keep_replays entries on the all-time board, each entry is among its
            // first places and no recording can go.
            if (!all_last) return;
            // Only recordings below the all-time board's line are candidates. Being in the first
            // places of their day can still save them, which is why the day is read along and
            // last_kept is handed on.
            const Result r = c.run(
                "SELECT e.score, e.id, e.day FROM recordings r JOIN entries e ON e.id = r.entry_id"
                " WHERE e.score < $1 OR (e.score = $1 AND e.id > $2)",
                {all_last->score, all_last->id});
            std::vector<KeptRecording> beyond;
            for (int i = 0; i < r.rows(); ++i)
                beyond.push_back({{static_cast<int32_t>(r.integer(i, 0)), r.integer(i, 1)}, r.is_null(i, 2) ? "" : r.text(i, 2)});
            // No transaction joins these deletions. Each stands by itself, and a pass broken off
            // leaves the rest to be found by the next one.
            for (int64_t id : recordings_to_drop(beyond, last_kept))
                c.run("DELETE FROM recordings WHERE entry_id = $1", {id});
        });
    }

    int64_t keep_entries(int64_t now, int64_t keep, int keep_days, const std::function<bool()>& stopping) override {
        return with([&](Connection& c) {
            // Supplies the database side of keep_entries_pass as callbacks. They hold references
            // to this call's connection, so q must not outlive the call.
            KeepingQueries q;
            q.stopping = stopping;
            q.nth = [&](const std::string& day, int64_t n) { return nth_entry(c, day, n); };
            // One page of at most keep_batch entries ranked after the given one. On the all-time
            // board the flag is true only for entries with no day, so an entry of a daily board is
            // not marked there, however low it ranks.
            q.beyond = [&](const std::string& day, const Rank& after) {
                // Whether the entry's player has a better one on the board.
                const Result r =
                    day.empty()
                        ? c.run(
                              "SELECT e.id, e.score, e.day IS NULL AND EXISTS (SELECT 1 FROM entries b WHERE "
                              "b.player = e.player AND"
                              " (b.score > e.score OR (b.score = e.score AND b.id < e.id)))"
                              " FROM entries e WHERE e.score <= $1 AND (e.score < $1 OR e.id > $2)"
                              " ORDER BY e.score DESC, e.id LIMIT $3",
                              {after.score, after.id, int64_t{keep_batch}})
                        : c.run(
                              "SELECT e.id, e.score, EXISTS (SELECT 1 FROM entries b WHERE b.day = e.day AND "
                              "b.player = e.player AND"
                              " (b.score > e.score OR (b.score = e.score AND b.id < e.id)))"
                              " FROM entries e WHERE e.day = $4 AND e.score <= $1 AND (e.score < $1 OR e.id > $2)"
                              " ORDER BY e.score DESC, e.id LIMIT $3",
                              {after.score, after.id, int64_t{keep_batch}, day});
                std::vector<BeyondEntry> page;
                // The query gives id before score, while a Rank takes score first.
                for (int i = 0; i < r.rows(); ++i)
                    page.push_back({{static_cast<int32_t>(r.integer(i, 1)), r.integer(i, 0)}, r.text(i, 2) == "t"});
                return page;
            };
            // The deletion repeats the conditions the page was read with. If the player's better
            // entry has gone since, the one listed is now the best and is left; RETURNING then
            // leaves it out of the count as well.
            q.remove = [&](const std::string& day, const std::vector<int64_t>& ids) {
                return remove_entries(
                    c, ids,
                    day.empty()
                        ? "DELETE FROM entries e WHERE e.id = ANY ($1::bigint[]) AND e.day IS NULL AND EXISTS"
                          " (SELECT 1 FROM entries b WHERE b.player = e.player AND (b.score > e.score"
                          " OR (b.score = e.score AND b.id < e.id))) RETURNING e.id, e.score, e.day"
                        : "DELETE FROM entries e WHERE e.id = ANY ($1::bigint[]) AND EXISTS"
                          " (SELECT 1 FROM entries b WHERE b.day = e.day AND b.player = e.player AND (b.score > e.score"
                          " OR (b.score = e.score AND b.id < e.id))) RETURNING e.id, e.score, e.day");
            };
            q.days_to_thin = [&](const std::string& last_day, int64_t n) {
                // A NULL kept_entries is a day not thinned yet. One marked 100 comes up again when
                // n is 50 but not when n is 200, since it already holds no more than asked for.
                // Oldest days come first.
                const Result r = c.run(
                    "SELECT day FROM days WHERE day <= $1 AND (kept_entries IS NULL OR kept_entries > $2) ORDER BY day",
                    {last_day, n});
                std::vector<std::string> out;
                for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
                return out;
            };
            q.mark_thinned = [&](const std::string& day, int64_t n) {
                c.run("UPDATE days SET kept_entries = $2 WHERE day = $1", {day, n});
            };
            const int64_t removed = keep_entries_pass(q, now, keep, keep_days);
            // Rows that have come down to 0 add nothing to any sum, and count_rank makes a row
            // again when a game needs it, so they can go without changing a rank.
            if (removed > 0) c.run("DELETE FROM rank_counts WHERE n = 0");
            return removed;
        });
    }

    std::optional<int64_t> remove_player(const std::string& claim) override {
        return with([&](Connection& c) -> std::optional<int64_t> {
            // The name only leads to the player key; what follows goes by the key, and so reaches
            // entries posted under the key's other names too.
            const auto player = player_of(c, claim);
            if (!player) return std::nullopt;
            const Result r = c.run("SELECT id FROM entries WHERE player = $1", {*player});
            int64_t removed = 0;
            // Each batch is a transaction of its own, so count rows are held for a short time.
            // Were keep_batch 500, 1200 entries would go as 500, 500 and 200. An error part way
            // leaves the earlier batches removed.
            for (int at = 0; at < r.rows(); at += keep_batch) {
                std::vector<int64_t> batch;
                for (int i = at; i < std::min(r.rows(), at + keep_batch); ++i) batch.push_back(r.integer(i, 0));
                // Adds what was really deleted: an entry removed by another call since the SELECT
                // is not returned, nor taken off the counts twice.
                removed += remove_entries(
                    c, batch, "DELETE FROM entries e WHERE e.id = ANY ($1::bigint[]) RETURNING e.id, e.score, e.day");
            }
            return removed;
        });
    }

    bool block_player(const std::string& claim, int64_t now) override {
        return with([&](Connection& c) {
            const auto player = player_of(c, claim);
            if (!player) return false;
            // Blocking a key a second time keeps the first name and time and still answers true.
            // The block is on the key, so changing names does not lift it.
            c.run("INSERT INTO blocked_players (player, name, blocked_ms) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                  {*player, claim, now});
            return true;
        });
    }

    bool player_blocked(const std::string& player) override {
        return with([&](Connection& c) {
            return c.run("SELECT 1 FROM blocked_players WHERE player = $1", {player}).rows() > 0;
        });
    }

    int64_t same_game_as(const std::string& recording_hash, const PlayPrint& play) override {
        return with([&](Connection& c) -> int64_t {
            const Result r = c.run("SELECT id FROM entries WHERE recording_hash = $1", {recording_hash});
            // The exact hash is the cheaper test and goes first. No lock is taken on the deal
            // here, so a copy being stored at this moment can be missed; insert repeats both tests
            // where that cannot happen.
            return r.rows() > 0 ? r.integer(0, 0) : play_entry_like(c, play);
        });
    }

    std::vector<BoardEntry> recent(int limit) override {
        return with([&](Connection& c) {
            return entries_of(c.run("SELECT " TOVLAK_ENTRY_COLUMNS_ONLY " FROM entries e ORDER BY e.id DESC LIMIT $1",
                                    {int64_t{limit}}));
        });
    }

    // Written only while the constructor runs, so threads can read it without a lock.
    std::string describe() const override { return description_; }

    void ping() override {
        with([](Connection& c) { c.run("SELECT 1"); });
    }

    std::optional<EntryStanding> standing(int64_t id) override {
        return with([&](Connection& c) -> std::optional<EntryStanding> {
            const Result entry = c.run("SELECT score, day FROM entries WHERE id = $1", {id});
            if (entry.rows() == 0) return std::nullopt;
            const auto score = static_cast<int32_t>(entry.integer(0, 0));
            EntryStanding st;
            st.day = entry.is_null(0, 1) ? "" : entry.text(0, 1);
            // Found from score and id alone, the same way add_game ranks a new game; the daily
            // rank stays 0 for an entry without a day.
            st.rank_all = standing_of(c, "", score, id).first;
            if (!st.day.empty()) st.rank_daily = standing_of(c, st.day, score, id).first;
            return st;
        });
    }

    std::optional<std::string> entry_day(int64_t id) override {
        return with([&](Connection& c) -> std::optional<std::string> {
            const Result r = c.run("SELECT day FROM entries WHERE id = $1", {id});
            if (r.rows() == 0) return std::nullopt;
            // An empty string says the entry exists but is on no daily board; nullopt says there
            // is no such entry.
            return r.is_null(0, 0) ? "" : r.text(0, 0);
        });
    }

    TicketTally take_ticket_count(const std::string& address, const std::string& player, int64_t now) override {
        return with([&](Connection& c) {
            // Both counts raised in one statement, which servers sharing the
            // database never pass together.
            std::string who = "{\"" + address + "\"";
            // Builds an array in PostgreSQL's text form, as {"A","P"} for address A and player P.
            // An unknown player is left out rather than counted under an empty name.
            if (!player.empty()) who += ",\"" + player + "\"";
            who += "}";
            // unnest makes one row of each element. A first request in an hour inserts 1, and a
            // later one raises the count it finds while holding the row. The hour is the whole
            // hours in now: 7,500,000 ms falls in hour 2.
            const Result r = c.run(
                "INSERT INTO ticket_counts (who, hour, n) SELECT unnest($1::text[]), $2, 1"
                " ON CONFLICT (who, hour) DO UPDATE SET n = ticket_counts.n + 1 RETURNING who, n",
                {who, now / hour_ms});
            TicketTally tally;
            // Told apart by name, because the order of returned rows is not given by the
            // statement. The player's tally stays 0 when none was sent.
            for (int i = 0; i < r.rows(); ++i)
                (r.text(i, 0) == address ? tally.by_address : tally.by_player) = r.integer(i, 1);
            return tally;
        });
    }

    int64_t count_early_refusal(const std::string& ticket_id, int64_t now) override {
        return with([&](Connection& c) {
            // Either way the statement takes, it returns one row, so row 0 is there to read. at_ms
            // moves with each refusal, so forget_old_counts measures from the last one.
            return c
                .run(
                    "INSERT INTO early_refusals (ticket, n, at_ms) VALUES ($1, 1, $2) ON CONFLICT (ticket)"
                    " DO UPDATE SET n = early_refusals.n + 1, at_ms = EXCLUDED.at_ms RETURNING n",
                    {ticket_id, now})
                .integer(0, 0);
        });
    }

private:
    // Runs fn on a connection of the pool; a connection that broke is
    // dropped, and a call that found its idle connection broken (the
    // database restarted) is tried once more on a new one.
    template <typename Fn>
    std::invoke_result_t<Fn, Connection&> with(Fn fn) {
        // fn may run twice from its beginning, so it has to build its result afresh inside itself,
        // as the callers' lambdas do. The lease gives the connection back at the end of each
        // round, by return or by throw.
        for (int attempt = 0;; ++attempt) {
            auto lease = pool_.take();
            // A connection already known to be broken is dropped without running fn. This uses up
            // a round too, so an error that breaks the next connection is passed on.
            if (!lease->healthy()) {
                lease.broken();
                continue;
            }
            try {
                return fn(*lease);
            } catch (const StorageError&) {
                // The connection still stands, so it was the statement that the database refused,
                // and running it again would not help.
                if (lease->healthy()) throw;
                lease.broken();
                // On the first round the connection may only have gone stale while idle; a second
                // loss means that the database is in trouble, and the caller is told.
                if (attempt > 0) throw;
            }
        }
    }

    // Brings the database to version target in one transaction, under the
    // schema lock: a database made before versions were kept has the first
    // step's tables and no table schema_version.
    void upgrade_schema(Connection& c, int target) {
        const std::string where = "the " + description_;
        // PostgreSQL takes back table changes on rollback as it does rows, so a step that fails
        // leaves the database at the version it had.
        c.run("BEGIN");
        try {
            c.script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            const Result kept = c.run("SELECT version FROM schema_version");
            int version = kept.rows() > 0 ? static_cast<int>(kept.integer(0, 0)) : 0;
            // to_regclass gives NULL for a missing table, where naming the table in a query would
            // raise an error and spoil the transaction. Version 0 is thus left to a database
            // without the entries table.
            if (version == 0 && c.run("SELECT to_regclass('entries') IS NOT NULL").text(0, 0) == "t") version = 1;
            // Refused before any step runs, so a newer database is not altered; even the version
            // table's creation is rolled back.
            if (version > target) throw StorageError(newer_schema_message(where, version));
            const auto steps = postgres_schema_steps();
            // steps[v] leads from version v to v + 1: from version 1 to target 3, steps[1] and
            // steps[2] run. The order matters, as a step builds on the tables the one before it
            // left.
            for (int v = version; v < target; ++v) {
                try {
                    c.script(steps[static_cast<size_t>(v)].sql);
                } catch (const StorageError& e) {
                    // Thrown anew so that the message names the step that failed. The outer
                    // handler then rolls back.
                    throw StorageError("cannot upgrade " + where + " to schema version " + std::to_string(v + 1) +
                                       ": " + e.what());
                }
            }
            // Deleting first keeps the table at one row, whether it was empty or held an older
            // version.
            c.run("DELETE FROM schema_version");
            c.run("INSERT INTO schema_version (version) VALUES ($1)", {int64_t{target}});
            c.run("COMMIT");
            // Told only after COMMIT, when the new version is a fact.
            tell_schema_made(where, version, target);
        } catch (...) {
            rollback(c);
            throw;
        }
    }

    static std::optional<std::string> player_of(Connection& c, const std::string& claim) {
        const Result r = c.run("SELECT player FROM names WHERE claim = $1", {claim});
        if (r.rows() == 0) return std::nullopt;
        return r.text(0, 0);
    }

    // n counts from 1, so the query skips n - 1 entries; 0 would give a negative OFFSET, which
    // PostgreSQL refuses. nullopt says that the board holds fewer than n entries.
    static std::optional<Rank> nth_entry(Connection& c, const std::string& day, int64_t n) {
        const Result r =
            day.empty()
                ? c.run("SELECT score, id FROM entries ORDER BY score DESC, id LIMIT 1 OFFSET $1", {n - 1})
                : c.run("SELECT score, id FROM entries WHERE day = $2 ORDER BY score DESC, id LIMIT 1 OFFSET $1",
                        {n - 1, day});
        if (r.rows() == 0) return std::nullopt;
        return Rank{static_cast<int32_t>(r.integer(0, 0)), r.integer(0, 1)};
    }

    // Runs delete_sql (which deletes those of the entries $1 that should
    // still go, returning their ids, scores and days) and takes the entries
    // deleted off the counts, in the counts' one order, in one transaction;
    // the recordings go with their entries. How many were deleted.
    static int64_t remove_entries(Connection& c, const std::vector<int64_t>& ids, const char* delete_sql) {
        std::string array = "{";
        // Gives {3,8,12} for the ids 3, 8 and 12. Without ids the text is {}, which matches
        // nothing, so the call deletes nothing and answers 0.
        for (const int64_t id : ids) array += (array.size() > 1 ? "," : "") + std::to_string(id);
        array += "}";
        c.run("BEGIN");
        try {
            const Result r = c.run(delete_sql, {array});
            // Built from the rows the DELETE returned, not from the ids asked for: an id that was
            // gone or no longer met the condition must not lower a count.
            std::vector<RemovedEntry> removed;
            for (int i = 0; i < r.rows(); ++i)
                removed.push_back(
                    {r.integer(i, 0), static_cast<int32_t>(r.integer(i, 1)), r.is_null(i, 2) ? "" : r.text(i, 2)});
            // The changes are worked out together and applied in one fixed order, so that passes
            // running beside each other lock count rows in the same sequence. Deletions and counts
            // are committed as one, or ranks would drift from the entries.
            for (const RankCountChange& change : rank_count_changes(removed))
                c.run(
                    "UPDATE rank_counts SET n = n + $5 WHERE board = $1 AND width = $2 AND bucket = $3 AND stripe = $4",
                    {change.board, change.width, change.bucket, change.stripe, change.by});
            c.run("COMMIT");
            return static_cast<int64_t>(removed.size());
        } catch (...) {
            rollback(c);
            throw;
        }
    }

    // An entry from the columns TOVLAK_ENTRY_COLUMNS names.
    static BoardEntry entry_of(const Result& r, int i) {
        // Reads columns 0 to 7 by position, so both column lists must keep their order; columns
        // after them are the caller's. The rank, played_ms and details keep their defaults.
        BoardEntry e;
        e.id = r.integer(i, 0);
        e.name = r.text(i, 1);
        e.score = static_cast<int32_t>(r.integer(i, 2));
        e.level = static_cast<int16_t>(r.integer(i, 3));
        e.columns = static_cast<int32_t>(r.integer(i, 4));
        e.posted_ms = r.integer(i, 5);
        e.day = r.is_null(i, 6) ? "" : r.text(i, 6);
        e.has_recording = r.text(i, 7) == "t";
        return e;
    }
    static std::vector<BoardEntry> entries_of(const Result& r) {
        std::vector<BoardEntry> entries;
        for (int i = 0; i < r.rows(); ++i) entries.push_back(entry_of(r, i));
        return entries;
    }

    static void rollback(Connection& c) {
        // Called while another error is being handled, which an error from here would replace. If
        // the connection is lost, the server drops the open transaction itself, and with()
        // discards the connection.
        try {
            c.run("ROLLBACK");
        } catch (const StorageError&) {
        }
    }

    // Must run inside add_game's transaction. It goes through the refusals in turn and writes as
    // it checks, leaving it to the caller to roll back on any outcome but added. same_as is set
    // for a copy, id once the entry is in.
    static AddOutcome insert(Connection& c, const NewGame& g, int64_t& id, int64_t& same_as) {
        if (c.run("SELECT 1 FROM blocked_players WHERE player = $1", {g.player}).rows() > 0)
            return AddOutcome::player_blocked;
        // The insertion is itself the check. Of two games posted at once on one ticket, the second
        // waits for the first to commit and then inserts 0 rows; a SELECT beforehand would let
        // both through.
        if (c.run("INSERT INTO used_tickets (id, used_ms) VALUES ($1, $2) ON CONFLICT DO NOTHING", {g.ticket_id, g.posted_ms})
                .affected() == 0)
            return AddOutcome::ticket_used;
        // Claims the name if it is free, then reads who holds it. That gives g.player both for a
        // name just claimed and for one the player had before, and another key when someone else
        // was first.
        c.run("INSERT INTO names (claim, player) VALUES ($1, $2) ON CONFLICT DO NOTHING", {g.claim, g.player});
        if (c.run("SELECT player FROM names WHERE claim = $1", {g.claim}).text(0, 0) != g.player)
            return AddOutcome::name_claimed;
        // ON CONFLICT DO NOTHING turns a clash into an empty result. A unique violation raised as
        // an error would abort the transaction, and the lookup of the entry it clashes with could
        // not run.
        const Result r = c.run(
            "INSERT INTO entries (day, name, claim, player, score, level, columns, ticks, played_ms, posted_ms, ticket,"
            " recording_hash, details) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)"
            " ON CONFLICT DO NOTHING RETURNING id",
            {g.day.empty() ? Param::none() : Param(g.day), g.name, g.claim, g.player, g.score, int32_t{g.level},
             g.columns, static_cast<int64_t>(g.ticks), g.played_ms, g.posted_ms, g.ticket_id, g.recording_hash,
             g.details});
        if (r.rows() == 0) {
            const Result same = c.run("SELECT id FROM entries WHERE recording_hash = $1", {g.recording_hash});
            // Another column that is unique: the ticket, used by then.
            if (same.rows() == 0) return AddOutcome::ticket_used;
            same_as = same.integer(0, 0);
            return AddOutcome::recording_posted;
        }
        id = r.integer(0, 0);
        // The assignment is meant: any id but 0 is the entry this game copies. The new entry is
        // already in the table, but its print is stored only further down, so the search cannot
        // find the game itself.
        if ((same_as = same_play_entry(c, g))) return AddOutcome::recording_posted;
        c.run("INSERT INTO recordings (entry_id, data) VALUES ($1, $2)", {id, Param::bytes(g.recording)});
        // Stored in the transaction that holds the deal's lock, so the next game of this deal
        // finds the print once it gets the lock.
        store_play(c, id, g.play);
        // Lists the day for days(). Later games of the day find it there and leave its
        // kept_entries alone.
        if (!g.day.empty()) c.run("INSERT INTO days (day) VALUES ($1) ON CONFLICT DO NOTHING", {g.day});
        // Last, so that the rows other games may wait for are held the
        // shortest time.
        count_rank(c, "", g.score, id, 1);
        if (!g.day.empty()) count_rank(c, g.day, g.score, id, 1);
        return AddOutcome::added;
    }

    // The tables of the rule on copies, the tickets counted per hour and the
    // refusals of a ticket's game as too early.
    // A print's hashes as an array of the query's text.
    static std::string key_array(const PlayPrint& play) {
        std::string keys = "{";
        // Three checkpoints give a text like {11,-5,42}; the comma goes before each number but the
        // first.
        for (int i = 0; i < play.checkpoints(); ++i) keys += (i ? "," : "") + std::to_string(play.prefix[i]);
        return keys + "}";
    }

    // The entry that the game plays as for the most part, or 0. Games of one
    // deal are stored one at a time (a lock of the transaction), so that two
    // copies posted at once to two servers cannot both be taken.
    static int64_t same_play_entry(Connection& c, const NewGame& g) {
        // A print without checkpoints has nothing to compare, so it matches no entry and needs no
        // lock.
        if (g.play.checkpoints() == 0) return 0;
        // Freed by the end of the transaction, not by a call. A second game of the deal waits here
        // until the first is committed or rolled back, and its search, a later statement, then
        // sees the first one's print. Games of other deals do not wait for this one.
        c.run("SELECT pg_advisory_xact_lock(7031978, $1)", {g.play.deal});
        return play_entry_like(c, g.play);
    }

    // The entries that share any of the print's hashes, each hash looked up
    // in the inverted index on its own (the planner, which cannot tell how
    // few entries share a hash, would read the whole array's matches with
    // parallel workers); the longest checkpoint first.
    static int64_t play_entry_like(Connection& c, const PlayPrint& play) {
        const int n = play.checkpoints();
        if (n == 0) return 0;
        // Returns a row for each pair of a hash and an entry whose print contains it, so an entry
        // that shares three hashes comes back three times.
        const Result r = c.run(
            "SELECT q.k, p.entry_id, p.pieces FROM unnest($1::bigint[]) AS q (k)"
            " JOIN play_prints p ON p.keys @> ARRAY[q.k] ORDER BY p.entry_id",
            {key_array(play)});
        // With three checkpoints i runs 2, 1, 0. A row counts only under the checkpoint whose hash
        // it matched, and same_play_at then weighs that checkpoint against the lengths of both
        // games. Rows are sorted by entry, so of several matches at one checkpoint the lowest id
        // is returned.
        for (int i = n; i-- > 0;)
            for (int row = 0; row < r.rows(); ++row)
                if (r.integer(row, 0) == play.prefix[i] && same_play_at(i, r.integer(row, 2), play.pieces))
                    return r.integer(row, 1);
        return 0;
    }

    static void store_play(Connection& c, int64_t id, const PlayPrint& play) {
        // No row at all, in keeping with play_entry_like, which answers 0 for such a print.
        if (play.checkpoints() == 0) return;
        c.run("INSERT INTO play_prints (entry_id, pieces, keys) VALUES ($1, $2, $3::bigint[])",
              {id, int64_t{play.pieces}, key_array(play)});
    }

    static void forget_old_counts(Connection& c, int64_t now) {
        // Keeps the current hour and the one before it: in hour 100, rows below 99 go.
        c.run("DELETE FROM ticket_counts WHERE hour < $1", {now / hour_ms - 1});
        c.run("DELETE FROM early_refusals WHERE at_ms < $1", {now - int64_t{2 * 24 * 3600 * 1000}});
    }

    // Adds by, 1 or -1, to the entry's coarse and fine bucket. With widths 1000 and 10, score
    // 12345 counts in buckets 12 and 1234. The stripe, taken from the id, spreads one bucket over
    // several rows, so games posted together seldom wait for the same row; readers sum the
    // stripes. An entry must be taken off with the score and id it was added with.
    static void count_rank(Connection& c, const std::string& board, int32_t score, int64_t id, int64_t by) {
        for (const int64_t width : {rank_coarse_width, rank_fine_width})
            c.run("INSERT INTO rank_counts (board, width, bucket, stripe, n) VALUES ($1, $2, $3, $4, $5)"
                  " ON CONFLICT (board, width, bucket, stripe) DO UPDATE SET n = rank_counts.n + EXCLUDED.n",
                  {board, width, int64_t{score} / width, id % rank_stripes, by});
    }

    // The entry's rank, summed from the counts of the coarse and the fine
    // buckets above the entry's, then counted among the entries of its own
    // fine bucket; and the board's size, the sum of its coarse buckets. One
    // statement reads both from one snapshot of the database.
    static std::pair<int64_t, int64_t> standing_of(Connection& c, const std::string& day, int32_t score, int64_t id) {
        // Take widths 1000 and 10 and score 12345. Coarse buckets above 12 hold the scores from
        // 13000 up, fine buckets 1235 to 1299 those from 12350 to 12999, and the entries from
        // 12340 to 12349 are counted one by one. If these give 40, 7 and 2, the rank is 40 + 7 + 2
        // + 1 = 50.
        const int64_t coarse = rank_coarse_width, fine = rank_fine_width;
        const int64_t fine_bucket = score / fine, coarse_bucket = score / coarse;
        // The upper end, 1300 in that example, is left out, being already covered by the coarse
        // sum. For a score in fine bucket 1299 the range is empty, and COALESCE makes its NULL sum
        // 0.
        const int64_t first_fine_above = fine_bucket + 1, first_fine_of_next = (coarse_bucket + 1) * (coarse / fine);
        const int64_t low = fine_bucket * fine, high = low + fine;
        // Only entries strictly before the score and id are counted, so the place need not belong
        // to an existing entry: a cursor gets the rank an entry there would have.
        const Result r =
            day.empty()
                ? c.run("SELECT (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = '' AND width = $3 AND bucket > $4)"
                        " + (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = '' AND width = $5"
                        "    AND bucket >= $6 AND bucket < $7)"
                        " + (SELECT COUNT(*) FROM entries WHERE score >= $8 AND score < $9"
                        "    AND (score > $1 OR (score = $1 AND id < $2)))"
                        " + 1,"
                        " (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = '' AND width = $3)",
                        {score, id, coarse, coarse_bucket, fine, first_fine_above, first_fine_of_next, low, high})
                : c.run("SELECT (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = $10 AND width = $3 AND bucket > $4)"
                        " + (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = $10 AND width = $5"
                        "    AND bucket >= $6 AND bucket < $7)"
                        " + (SELECT COUNT(*) FROM entries WHERE day = $10 AND score >= $8 AND score < $9"
                        "    AND (score > $1 OR (score = $1 AND id < $2)))"
                        " + 1,"
                        " (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = $10 AND width = $3)",
                        {score, id, coarse, coarse_bucket, fine, first_fine_above, first_fine_of_next, low, high, day});
        return {r.integer(0, 0), r.integer(0, 1)};
    }

    static constexpr int64_t hour_ms = 3600 * 1000;
    // A call keeps one connection until it returns, which holds a transaction's statements
    // together; the pool's limit is therefore also the limit on calls running at once.
    ConnectionPool<Connection> pool_;
    std::string description_;
};

}  // namespace

// Connects and upgrades before it returns, so a database that cannot be reached or is too new
// shows here, as a StorageError, and not at the first request.
std::unique_ptr<Storage> open_postgres_storage(const std::string& address, int max_connections) {
    return std::make_unique<PostgresStorage>(address, max_connections);
}

}  // namespace board
