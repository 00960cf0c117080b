/*
 * Keeps games, their recordings, names, tickets and rank counts in one SQLite database in WAL mode
 * and answers the board's queries from it. Callers read, and make the rarer writes, on connections
 * taken from a pool; new games and the two counters go through a queue to a single writer thread
 * with a connection of its own, while the caller waits on a future for the outcome. An entry's
 * rank is summed from rank_counts instead of being counted over the whole board, so storing or
 * deleting an entry has to change those counts in the same transaction. The constructor upgrades
 * the schema and refills missing counts before it starts the writer, and the destructor lets the
 * writer empty the queue before joining it.
 */
#include "board/server/storage_sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "board/server/connection_pool.h"
#include "board/server/database_time.h"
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
// The same eight columns in the same order, with a constant 0 where the recording would be looked
// up, so that entry_of can read either list. Entries read through it say has_recording is false
// even when a recording is kept.
#define TOVLAK_ENTRY_COLUMNS_ONLY "e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day, 0"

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

// A prepared statement of a connection, reset and unbound after each use.
class Statement {
public:
    // Borrows a statement that the Connection's cache owns. Two live Statements for one SQL text
    // on one connection share the same sqlite3_stmt: SQLite refuses a bind while the first is
    // still on a row, and the end of either resets both.
    Statement(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
    // Resets but does not finalize, as the cache uses the statement again. Outside an explicit
    // transaction, a statement left on a row keeps its snapshot of the database until this reset.
    ~Statement() { reset(); }
    // Done with, before the end of its scope.
    void reset() {
        // The return code is ignored because it only repeats the error of the last step, which
        // step() has already thrown.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    // Parameters are numbered from 1, while the columns read below are numbered from 0. Returning
    // the statement lets binds and the step be chained.
    Statement& bind(int i, int64_t v) {
        check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as names_from's
        // prefix + '\x7f' may be bound. The length is passed, so a zero byte does not end the
        // text.
        check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind_null(int i) {
        check(sqlite3_bind_null(s_, i));
        return *this;
    }
    Statement& bind_blob(int i, const std::string& v) {
        check(sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool step() {
        // A write without RETURNING is finished by one call, which gives false; callers of such
        // statements ignore the result. A busy database that outlasts the timeout ends in the
        // throw below.
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    // A NULL column reads as 0.
    int64_t integer(int col) { return sqlite3_column_int64(s_, col); }
    std::string text(int col) {
        // The text is asked for before its length, since the call may convert the value and
        // sqlite3_column_bytes then gives the converted size. A NULL comes out as an empty string,
        // which is how the day of an entry without one reads as "".
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
    }
    std::string blob(int col) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, col));
        // SQLite gives a null pointer for an empty blob as well as for NULL, so both become an
        // empty string.
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
    }
    bool is_null(int col) { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
};

// A hash of a play print as the index of copies keeps it: 8 bytes, high
// byte first, so that an entry's hashes are cut from its print's blob in SQL.
std::string key_bytes(int64_t key) {
    // The key 258 (hex 0102) becomes six zero bytes, then 01, then 02: i = 6 shifts by 8 and i = 7
    // by 0. A key always takes 8 bytes, whatever its value, which the cutting by position depends
    // on.
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint64_t>(key) >> (56 - 8 * i));
    return bytes;
}

// Joins the hashes in checkpoint order without separators: hash i starts at byte 8 * i, so three
// checkpoints make 24 bytes. store_play's SQL cuts the blob by the same rule.
std::string print_keys(const PlayPrint& play) {
    std::string keys;
    for (int i = 0; i < play.checkpoints(); ++i) keys += key_bytes(play.prefix[i]);
    return keys;
}

// play_key(K), and the aggregate play_key_list(K): the schema step that
// moved the hashes of an integer column into blobs.
void play_key(sqlite3_context* context, int, sqlite3_value** v) {
    const std::string bytes = key_bytes(sqlite3_value_int64(v[0]));
    // Copied by SQLite, as bytes is gone when the function returns.
    sqlite3_result_blob(context, bytes.data(), 8, SQLITE_TRANSIENT);
}
void play_key_step(sqlite3_context* context, int, sqlite3_value** v) {
    // SQLite gives each group its own zero-filled memory on the first call and releases it without
    // running destructors. So it holds just a pointer, null at first, to a string made on the
    // heap.
    auto** list = static_cast<std::string**>(sqlite3_aggregate_context(context, sizeof(std::string*)));
    if (!list) return sqlite3_result_error_nomem(context);
    if (!*list) *list = new std::string;
    **list += key_bytes(sqlite3_value_int64(v[0]));
}
void play_key_final(sqlite3_context* context) {
    // Asking for 0 bytes allocates nothing: the pointer is null when no row reached play_key_step,
    // and the result is then an empty blob.
    auto** list = static_cast<std::string**>(sqlite3_aggregate_context(context, 0));
    if (!list || !*list) return sqlite3_result_zeroblob(context, 0);
    sqlite3_result_blob(context, (*list)->data(), static_cast<int>((*list)->size()), SQLITE_TRANSIENT);
    // Only after the result has been copied by SQLITE_TRANSIENT; this is the one place that frees
    // the string.
    delete *list;
}

// One database handle and the statements prepared on it. It is opened without SQLite's own mutex,
// so one thread at a time may use it: the thread that took it from the pool, or the writer for
// writer_db_.
class Connection {
public:
    explicit Connection(const std::string& path) {
        // NOMUTEX leaves out the lock SQLite would take on each call, and NOFOLLOW refuses a path
        // that is a symbolic link.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
        const mode_t old_mask = umask(077);  // the database and its journal: the server's own
        const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
        // Put back before the result is looked at, so that a failed open does not leave the
        // process with the narrow mask. The mask matters only when the file is created; an
        // existing one keeps its mode.
        umask(old_mask);
        if (rc != SQLITE_OK) {
            // A failed open usually still gives a handle, which holds the message and has to be
            // closed. It is null only when memory ran out, and closing null does nothing. The
            // destructor does not run for a constructor that throws, hence the close here.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageError("cannot open the SQLite database " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, busy_timeout_ms);
        const int deterministic = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        // Functions belong to the connection and not to the database, so each connection registers
        // them; they must be there before upgrade_schema runs a step that calls them. The scalar
        // fills the first function slot, the aggregate the last two.
        sqlite3_create_function(db_, "play_key", 1, deterministic, nullptr, play_key, nullptr, nullptr);
        sqlite3_create_function(db_, "play_key_list", 1, deterministic, nullptr, nullptr, play_key_step,
                                play_key_final);
        // With a write-ahead log, readers keep their snapshot while one writer goes on. The mode
        // stays with the database file, while the three settings after it are made anew for each
        // connection.
        exec("PRAGMA journal_mode = WAL");
        // Each commit waits until the log is on the disk, so a game that was answered survives a
        // power cut. write_counts lowers this for its own transaction.
        exec("PRAGMA synchronous = FULL");
        // SQLite enforces foreign keys only on connections that ask for it. remove_entries deletes
        // from entries alone and leaves the dependent rows to the schema.
        exec("PRAGMA foreign_keys = ON");
        // The write-ahead log is cut back to this after each checkpoint
        // that resets it.
        exec("PRAGMA journal_size_limit = 16777216");
    }
    ~Connection() {
        // Before the close: sqlite3_close refuses a handle that still has prepared statements.
        for (auto& [sql, s] : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs each statement of the text in turn, which recount and the schema steps need; prepare()
    // would compile just the first. It gives back no rows and takes no bound values.
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string why = error ? error : "unknown error";
            // The message is SQLite's memory, so it is copied first and released before the throw.
            sqlite3_free(error);
            throw StorageError("SQLite: " + why);
        }
    }
    // The statements are the constant texts of this file, prepared once a
    // connection.
    Statement prepare(const char* sql) {
        // The key is the pointer, not the text: the map compares addresses. An SQL text must
        // therefore stay unchanged at its address as long as the connection lives. A string built
        // for one call could leave its address to another text, which would then be given the
        // wrong statement.
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
                throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_));
            it = statements_.emplace(sql, s).first;
        }
        // Comes reset and unbound, as the previous user's destructor left it.
        return Statement(db_, it->second);
    }
    // Rows changed by the latest INSERT, UPDATE or DELETE on this connection, so it has to be read
    // before the next one runs.
    int changes() { return sqlite3_changes(db_); }
    // Copies the whole write-ahead log into the database, waits (at most
    // wait_ms) for the readers still reading it to finish, and empties it:
    // readers that start meanwhile read the database itself, so a stream
    // of readers that never pauses cannot keep the log from being reset.
    // False when the readers took longer.
    bool truncate_log(int wait_ms) {
        // The wait for readers is set through the connection's busy timeout, which is lowered for
        // this one call. It must be called outside a transaction, as SQLite does not checkpoint
        // within one.
        sqlite3_busy_timeout(db_, wait_ms);
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        // Restored whatever the result, or the writer's next transactions would give up after
        // wait_ms.
        sqlite3_busy_timeout(db_, busy_timeout_ms);
        return rc == SQLITE_OK;
    }
    static constexpr int busy_timeout_ms = 10000;
    // The row id of the latest insert on this connection; a later insert into another table
    // replaces it.
    int64_t last_id() { return sqlite3_last_insert_rowid(db_); }

private:
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> statements_;
};

// Rolls back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at once and can wait for it up to the busy timeout. A plain
    // BEGIN that reads first and writes later fails without waiting if another connection has
    // committed in between.
    explicit Transaction(Connection& c) : c_(c) { c_.exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) {
            try {
                // An error is swallowed because this may run while another exception is on its
                // way, and because SQLite may already have rolled back by itself, after which
                // there is nothing left to undo.
                c_.exec("ROLLBACK");
            } catch (const StorageError&) {
            }
        }
    }
    void commit() {
        c_.exec("COMMIT");
        // Set only after COMMIT has succeeded, so a commit that throws is still rolled back by the
        // destructor.
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

// A transaction that only reads: one snapshot for its statements, which
// takes no lock that writers wait for.
class ReadTransaction {
public:
    // A plain BEGIN takes no snapshot yet; the first read after it does, and later reads see the
    // same state.
    explicit ReadTransaction(Connection& c) : c_(c) { c_.prepare("BEGIN").step(); }
    ~ReadTransaction() {
        try {
            // Ends the snapshot. While it is open, the write-ahead log cannot be emptied, so the
            // scope should stay short.
            c_.prepare("COMMIT").step();
        } catch (const StorageError&) {
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Connection& c_;
};

// Brings the database to version target in one transaction: a database
// made before versions were kept has the first step's tables and version 0.
void upgrade_schema(Connection& c, const std::string& path, int target) {
    const std::string where = "the SQLite database " + path;
    // The version is read under the write lock: if two servers open the database together, the
    // second waits, then finds the new version and runs no step again.
    Transaction t(c);
    int version = 0;
    {
        // The inner scope resets this statement before the steps change the schema.
        auto v = c.prepare("PRAGMA user_version");
        v.step();
        version = static_cast<int>(v.integer(0));
    }
    // An empty new file also has version 0 but no entries table, so it stays at 0 and gets the
    // first step too.
    if (version == 0 && c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'entries'").step())
        version = 1;
    // A database of a later schema is refused untouched; the throw rolls the transaction back.
    if (version > target) throw StorageError(newer_schema_message(where, version));
    const auto steps = sqlite_schema_steps();
    // steps[v] leads from version v to v + 1: from version 1 to target 3, steps[1] and steps[2]
    // run. A failure in the second also undoes the first, as they share the transaction; for that,
    // a step may not begin or commit one itself.
    for (int v = version; v < target; ++v) {
        try {
            c.exec(steps[static_cast<size_t>(v)].sql);
        } catch (const StorageError& e) {
            throw StorageError("cannot upgrade " + where + " to schema version " + std::to_string(v + 1) + ": " +
                               e.what());
        }
    }
    c.exec(("PRAGMA user_version = " + std::to_string(target)).c_str());
    t.commit();
    tell_schema_made(where, version, target);
}

// A call that only reads takes a connection for its own duration. An empty day stands for the
// all-time board throughout the class, is stored as NULL in entries and as an empty board in
// rank_counts.
class SqliteStorage : public Storage {
public:
    // The pool's factory holds its own copy of the path, so it does not depend on the caller's
    // string after the constructor.
    SqliteStorage(const std::string& path, int max_connections)
        : path_(path), pool_([path] { return std::make_unique<Connection>(path); }, max_connections) {
        auto c = pool_.take();
        upgrade_schema(*c, path, latest_schema_version());
        {
            // The check and the refill share one write transaction, so no entry can be added
            // between them and be missed or counted twice.
            Transaction t(*c);
            // True when there are counts already or no entries to count; only a database with
            // entries and no counts is recounted.
            auto counted = c->prepare("SELECT EXISTS (SELECT 1 FROM rank_counts) OR NOT EXISTS (SELECT 1 FROM entries)");
            counted.step();
            const bool recount_needed = !counted.integer(0);
            // Left on its row, the statement would still be reading rank_counts while recount
            // deletes from it.
            counted.reset();
            // recount spells out the widths as 1000 and 10, and they have to agree with
            // rank_coarse_width and rank_fine_width, by which count_rank and standing_of compute
            // buckets. A score of 12345 is counted in bucket 12 of the coarse width and 1234 of
            // the fine one.
            if (recount_needed) c->exec(recount);
            t.commit();
        }
        // Opened after the upgrade and kept out of the pool, so the writer never waits for callers
        // to give a connection back.
        writer_db_ = std::make_unique<Connection>(path);
        // Last, since the thread uses the queue and writer_db_ from its first turn.
        writer_ = std::thread([this] { write_games(); });
    }

    // An early answer only: the ticket may be spent right after it. The decision falls in insert,
    // within the writer's transaction.
    bool ticket_used(const std::string& ticket_id) override {
        auto c = pool_.take();
        auto s = c->prepare("SELECT 1 FROM used_tickets WHERE id = ?1");
        return s.bind(1, ticket_id).step();
    }

    // False both for a name nobody has claimed and for the player's own. insert asks again before
    // a game is stored.
    bool name_taken_by_other(const std::string& claim, const std::string& player) override {
        auto c = pool_.take();
        auto s = c->prepare("SELECT player FROM names WHERE claim = ?1");
        return s.bind(1, claim).step() && s.text(0) != player;
    }

    // Spending a ticket twice changes nothing: the first row and its time stay. A game that comes
    // later with this ticket is answered with ticket_used.
    void spend_ticket(const std::string& ticket_id, int64_t now) override {
        auto c = pool_.take();
        c->prepare("INSERT OR IGNORE INTO used_tickets (id, used_ms) VALUES (?1, ?2)")
            .bind(1, ticket_id)
            .bind(2, now)
            .step();
    }

    Added add_game(const NewGame& g) override {
        // The queue gets a pointer to this local, and the writer reads the game through it.
        // Waiting on the future below keeps both alive until the writer has answered.
        Pending p{&g, {}};
        auto done = p.result.get_future();
        {
            std::lock_guard lock(queue_mutex_);
            queue_.push_back(&p);
        }
        queue_ready_.notify_one();
        // Throws here, in the caller's thread, what the writer caught when the transaction failed.
        Added added = done.get();
        if (added.outcome != AddOutcome::added) return added;
        // Taken only after the wait, so callers in the queue hold no pooled connection. The ranks
        // are read after the commit, and games stored meanwhile may already count in them.
        auto c = pool_.take();
        std::tie(added.rank_all, added.entries_all) = standing_of(*c, "", g.score, added.id);
        if (!g.day.empty())
            std::tie(added.rank_daily, added.entries_daily) = standing_of(*c, g.day, g.score, added.id);
        return added;
    }

    std::vector<BoardEntry> board(const std::string& day, int64_t offset, int limit, bool with_recordings) override {
        auto c = pool_.take();
        // The places skipped are counted in the index alone; only the page's
        // own rows are read.
        static constexpr const char* queries[2][2] = {
            {"SELECT e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day, 0"
             " FROM (SELECT id FROM entries ORDER BY score DESC, id LIMIT ?1 OFFSET ?2) AS page"
             " JOIN entries e ON e.id = page.id ORDER BY e.score DESC, e.id",
             "SELECT e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day, 0"
             " FROM (SELECT id FROM entries WHERE day = ?3 ORDER BY score DESC, id LIMIT ?1 OFFSET ?2) AS page"
             " JOIN entries e ON e.id = page.id ORDER BY e.score DESC, e.id"},
            {"SELECT e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day,"
             " EXISTS (SELECT 1 FROM recordings r WHERE r.entry_id = e.id)"
             " FROM (SELECT id FROM entries ORDER BY score DESC, id LIMIT ?1 OFFSET ?2) AS page"
             " JOIN entries e ON e.id = page.id ORDER BY e.score DESC, e.id",
             "SELECT e.id, e.name, e.score, e.level, e.columns, e.posted_ms, e.day,"
             " EXISTS (SELECT 1 FROM recordings r WHERE r.entry_id = e.id)"
             " FROM (SELECT id FROM entries WHERE day = ?3 ORDER BY score DESC, id LIMIT ?1 OFFSET ?2) AS page"
             " JOIN entries e ON e.id = page.id ORDER BY e.score DESC, e.id"}};
        // The flags pick the text: [1][0] is the all-time board with recordings looked up. Both
        // sorts put the higher score first and, on equal scores, the lower id.
        auto s = c->prepare(queries[with_recordings][!day.empty()]);
        s.bind(1, limit).bind(2, offset);
        // The all-time texts have no ?3, and SQLite refuses to bind a parameter that is not there.
        if (!day.empty()) s.bind(3, day);
        std::vector<BoardEntry> entries;
        while (s.step()) {
            BoardEntry e;
            // Ranks follow from the position: with offset 20 the first row is 21, the next 22.
            e.rank = offset + static_cast<int64_t>(entries.size()) + 1;
            e.id = s.integer(0);
            e.name = s.text(1);
            e.score = static_cast<int32_t>(s.integer(2));
            e.level = static_cast<int16_t>(s.integer(3));
            e.columns = static_cast<int32_t>(s.integer(4));
            e.posted_ms = s.integer(5);
            e.day = s.text(6);
            e.has_recording = s.integer(7) != 0;
            entries.push_back(std::move(e));
        }
        return entries;
    }

    std::vector<BoardEntry> board_at(const std::string& day, BoardCursor at, bool before, int limit,
                                     bool with_recordings, int64_t skip) override {
        // Built once and never changed, so each text keeps the address that the connections'
        // statement caches know it by.
        static const auto queries = [] {
            std::array<std::string, 8> q;
            for (int i = 0; i < 8; ++i) {
                // The bits of i are the choices: 4 for recordings, 2 for a day's board, 1 for the
                // entries above the cursor. The index computed below has to use the same weights.
                const bool recordings = i & 4, daily = i & 2, above = i & 1;
                // The cursor's own place belongs to the part below. With score 500 and id 7,
                // entries 500/7, 500/9 and 499 are below, while 500/3 and 510 are above. The plain
                // bound on the score looks redundant beside the OR, but gives an index a range to
                // start from.
                q[i] = std::string("SELECT ") + (recordings ? TOVLAK_ENTRY_COLUMNS : TOVLAK_ENTRY_COLUMNS_ONLY) +
                       " FROM entries e WHERE " + (daily ? "e.day = ?5 AND " : "") +
                       (above ? "e.score >= ?1 AND (e.score > ?1 OR e.id < ?2) ORDER BY e.score, e.id DESC"
                              : "e.score <= ?1 AND (e.score < ?1 OR e.id >= ?2) ORDER BY e.score DESC, e.id") +
                       " LIMIT ?3 OFFSET ?4";
            }
            return q;
        }();
        auto c = pool_.take();
        // A day's page with recordings, from the cursor down, is 4 + 2 + 0 = 6.
        auto s = c->prepare(queries[with_recordings * 4 + !day.empty() * 2 + before].c_str());
        s.bind(1, at.score).bind(2, at.id).bind(3, limit).bind(4, skip);
        if (!day.empty()) s.bind(5, day);
        auto entries = read_entries(s);
        // The entries above were read nearest first, so that LIMIT keeps those next to the cursor;
        // turned round, the page is in board order. Their rank is not filled in.
        if (before) std::reverse(entries.begin(), entries.end());
        return entries;
    }

    std::optional<BoardPlace> place_at(const std::string& day, int64_t offset) override {
        auto c = pool_.take();
        // The counts walked from the top down, coarse then fine (rank_counts.h),
        // each statement stopped as soon as it passes the place.
        auto counts = c->prepare(
            "SELECT bucket, n FROM rank_counts WHERE board = ?1 AND width = ?2 AND bucket >= ?3 AND bucket < ?4"
            " ORDER BY bucket DESC");
        // Reads the counts of one width from the highest bucket below high down to low, with above
        // entries already passed. A bucket can come as several rows, one for each stripe.
        auto walk = [&](int64_t width, int64_t low, int64_t high, int64_t above) {
            counts.bind(1, day).bind(2, width).bind(3, low).bind(4, high);
            const auto found = bucket_holding(offset, above, [&](int64_t& bucket, int64_t& n) {
                if (!counts.step()) return false;
                bucket = counts.integer(0);
                n = counts.integer(1);
                return true;
            });
            // The walk may stop on a row, and the second walk binds the same statement again,
            // which SQLite refuses until it is reset.
            counts.reset();
            return found;
        };
        const auto coarse = walk(rank_coarse_width, 0, INT64_MAX, 0);
        // No coarse bucket holds the place: the offset lies past the end of the board.
        if (!coarse) return std::nullopt;
        // With widths 1000 and 10 this is 100, so coarse bucket 12 is searched again in the fine
        // buckets 1200 to 1299, starting from the number of entries above bucket 12.
        const int64_t per = rank_coarse_width / rank_fine_width;
        const auto fine = walk(rank_fine_width, coarse->first * per, (coarse->first + 1) * per, coarse->second);
        if (!fine) return std::nullopt;
        // The cursor is the top of the fine bucket: bucket 1234 gives score 12349, and id 0 comes
        // before the ids SQLite hands out. The second value is how many entries to skip from
        // there: for offset 57 with 50 entries above the bucket, 7. board_at takes both.
        return BoardPlace{{static_cast<int32_t>((fine->first + 1) * rank_fine_width - 1), 0}, offset - fine->second};
    }

    // The place need not be that of a stored entry: what counts is how many entries sort above it.
    std::pair<int64_t, int64_t> standing(const std::string& day, BoardCursor at) override {
        auto c = pool_.take();
        return standing_of(*c, day, at.score, at.id);
    }

    std::optional<BoardEntry> entry(int64_t id, std::string* claim) override {
        auto c = pool_.take();
        auto s = c->prepare("SELECT " TOVLAK_ENTRY_COLUMNS
                            ", e.claim, e.played_ms, e.details FROM entries e WHERE e.id = ?1");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        // The claim is column 8, after the eight that entry_of reads. The caller may pass null,
        // and its string is left alone when there is no such entry.
        if (claim) *claim = s.text(8);
        BoardEntry e = entry_of(s);
        e.played_ms = s.integer(9);
        e.details = s.text(10);
        return e;
    }

    std::optional<BoardEntry> best_of(const std::string& day, const std::string& claim) override {
        auto c = pool_.take();
        // Two fixed texts, as the parameter ?2 exists only in the day's one. On equal scores the
        // lower id, the entry stored first, wins.
        auto s = c->prepare(day.empty() ? "SELECT " TOVLAK_ENTRY_COLUMNS
                                          " FROM entries e WHERE e.claim = ?1"
                                          " ORDER BY e.score DESC, e.id LIMIT 1"
                                        : "SELECT " TOVLAK_ENTRY_COLUMNS
                                          " FROM entries e WHERE e.claim = ?1 AND e.day = ?2"
                                          " ORDER BY e.score DESC, e.id LIMIT 1");
        s.bind(1, claim);
        if (!day.empty()) s.bind(2, day);
        if (!s.step()) return std::nullopt;
        return entry_of(s);
    }

    std::vector<BoardEntry> bests_of(const std::string& claim, int days) override {
        auto c = pool_.take();
        return bests_on(*c, claim, days);
    }
    // Gives up to days + 1 entries, as the all-time best comes first and may appear again as the
    // best of its day. player_record depends on that first place. Being static and given the
    // connection, it can run within a caller's snapshot.
    static std::vector<BoardEntry> bests_on(Connection& c, const std::string& claim, int days) {
        // The best, then down the claim's index from its latest day each
        // entry that is its day's best, to the limit; in that order, with
        // neither a sort nor a table made on the way (their memory is drawn
        // by all connections under one lock).
        auto s = c.prepare("SELECT * FROM (SELECT " TOVLAK_ENTRY_COLUMNS
                           " FROM entries e WHERE e.claim = ?1"
                           " ORDER BY e.score DESC, e.id LIMIT 1)"
                           " UNION ALL SELECT * FROM (SELECT " TOVLAK_ENTRY_COLUMNS
                           " FROM entries e"
                           " WHERE e.claim = ?1 AND e.day IS NOT NULL AND e.id = (SELECT id FROM entries"
                           " WHERE claim = ?1 AND day = e.day ORDER BY score DESC, id LIMIT 1)"
                           " ORDER BY e.claim DESC, e.day DESC LIMIT ?2)");
        s.bind(1, claim).bind(2, days);
        return read_entries(s);
    }

    std::vector<BoardEntry> games_of(const std::string& claim, int limit) override {
        auto c = pool_.take();
        return games_on(*c, claim, limit);
    }
    // Ids grow as games are stored, so the highest ids are the latest games.
    static std::vector<BoardEntry> games_on(Connection& c, const std::string& claim, int limit) {
        auto s =
            c.prepare("SELECT " TOVLAK_ENTRY_COLUMNS " FROM entries e WHERE e.claim = ?1 ORDER BY e.id DESC LIMIT ?2");
        s.bind(1, claim).bind(2, limit);
        return read_entries(s);
    }

    // In process, so the statements of bests_of, standing and games_of on
    // one connection, in one read transaction for one snapshot.
    PlayerRecord player_record(const std::string& claim, int games, int days) override {
        auto c = pool_.take();
        // Declared after the connection, so the snapshot ends before the connection goes back to
        // the pool.
        ReadTransaction snapshot(*c);
        PlayerRecord record;
        for (BoardEntry& e : bests_on(*c, claim, days)) {
            // The first is the all-time board's.
            std::string board = record.bests.empty() ? "" : e.day;
            // Asked before the entry is moved into the record below. The first entry is ranked on
            // the all-time board even if it has a day.
            const auto [rank, size] = standing_of(*c, board, e.score, e.id);
            e.rank = rank;
            record.bests.push_back({std::move(board), std::move(e), size});
        }
        record.games = games_on(*c, claim, games);
        return record;
    }

    std::vector<BoardEntry> names_from(const std::string& prefix, int limit) override {
        auto c = pool_.take();
        // Claims hold space to tilde only: every one that starts with the
        // prefix sorts below the prefix and DEL.
        auto s = c->prepare("SELECT " TOVLAK_ENTRY_COLUMNS_ONLY
                            " FROM (SELECT claim FROM names WHERE claim >= ?1 AND claim < ?2"
                            " ORDER BY claim LIMIT ?3) AS n JOIN entries e ON e.id = (SELECT id FROM entries"
                            " WHERE claim = n.claim ORDER BY score DESC, id LIMIT 1) ORDER BY n.claim");
        // The prefix "ab" reads the range from "ab" up to but without "ab" and DEL, which the
        // order of claims can serve directly. The limit counts names before their entries are
        // joined, so a name whose entries are gone makes the list shorter.
        s.bind(1, prefix).bind(2, prefix + '\x7f').bind(3, limit);
        return read_entries(s);
    }

    std::vector<std::string> days(int limit) override {
        auto c = pool_.take();
        // The table has a row for each day that insert stored a game for, so the entries need not
        // be searched.
        auto s = c->prepare("SELECT day FROM days ORDER BY day DESC LIMIT ?1");
        s.bind(1, limit);
        std::vector<std::string> out;
        while (s.step()) out.push_back(s.text(0));
        return out;
    }

    std::optional<std::string> recording(int64_t id) override {
        auto c = pool_.take();
        auto s = c->prepare("SELECT data FROM recordings WHERE entry_id = ?1");
        // Nothing also when the entry exists but its recording was dropped by maintain.
        if (!s.bind(1, id).step()) return std::nullopt;
        return s.blob(0);
    }

    bool remove(int64_t id) override {
        auto c = pool_.take();
        Transaction t(*c);
        int32_t score = 0;
        std::string day;
        {
            // Score and day are read before the rows are deleted, because the counts to lower
            // depend on them. Leaving with false rolls back a transaction that has changed
            // nothing.
            auto entry = c->prepare("SELECT score, day FROM entries WHERE id = ?1");
            if (!entry.bind(1, id).step()) return false;
            score = static_cast<int32_t>(entry.integer(0));
            day = entry.is_null(1) ? "" : entry.text(1);
        }
        c->prepare("DELETE FROM recordings WHERE entry_id = ?1").bind(1, id).step();
        c->prepare("DELETE FROM entries WHERE id = ?1").bind(1, id).step();
        // The id gives the stripe that insert raised, so the 1 is taken from the same place. The
        // day's board, if there is one, is lowered as well.
        count_rank(*c, "", score, id, -1);
        if (!day.empty()) count_rank(*c, day, score, id, -1);
        t.commit();
        return true;
    }

    void maintain(int64_t now, int64_t keep_replays) override {
        auto c = pool_.take();
        // A ticket older than its lifetime is refused as expired anyway.
        c->prepare("DELETE FROM used_tickets WHERE used_ms < ?1").bind(1, now - 2 * 24 * 3600 * 1000).step();
        // Old tickets and counts are cleared even when the recordings are not limited; with
        // keep_replays at 0 or below, no recording is dropped.
        forget_old_counts(*c, now);
        if (keep_replays <= 0) return;

        // The last entry of a board that keeps its recording: for keep_replays 100 it skips 99 and
        // takes the next. Nothing when the board has fewer entries.
        auto last_kept = [&](const std::string& day) -> std::optional<Rank> {
            auto s = c->prepare(day.empty()
                                    ? "SELECT score, id FROM entries ORDER BY score DESC, id LIMIT 1 OFFSET ?1"
                                    : "SELECT score, id FROM entries WHERE day = ?2 ORDER BY score DESC, id LIMIT 1 OFFSET ?1");
            s.bind(1, keep_replays - 1);
            if (!day.empty()) s.bind(2, day);
            if (!s.step()) return std::nullopt;
            return Rank{static_cast<int32_t>(s.integer(0)), s.integer(1)};
        };
        const auto all_last = last_kept("");
        // With fewer entries than the limit in total, no recording is beyond it.
        if (!all_last) return;
        std::vector<KeptRecording> beyond;
        {
            auto s = c->prepare(
                "SELECT e.score, e.id, e.day FROM recordings r JOIN entries e ON e.id = r.entry_id"
                " WHERE e.score < ?1 OR (e.score = ?1 AND e.id > ?2)");
            // Picks the recordings that sort after the last kept place of the all-time board. A
            // day's board can still hold on to one of them, which is why recordings_to_drop is
            // given last_kept too.
            s.bind(1, all_last->score).bind(2, all_last->id);
            while (s.step())
                beyond.push_back({{static_cast<int32_t>(s.integer(0)), s.integer(1)}, s.is_null(2) ? "" : s.text(2)});
        }
        const auto drop = recordings_to_drop(beyond, last_kept);
        // The write lock is taken only now, after the reading, so the writer is not held up by the
        // search.
        Transaction t(*c);
        for (int64_t id : drop) c->prepare("DELETE FROM recordings WHERE entry_id = ?1").bind(1, id).step();
        t.commit();
    }

    int64_t keep_entries(int64_t now, int64_t keep, int keep_days, const std::function<bool()>& stopping) override {
        auto c = pool_.take();
        // keep_entries_pass is given its database access as functions. They refer to this call's
        // connection and to local variables, so they must not be kept after it returns.
        KeepingQueries q;
        q.stopping = stopping;
        q.nth = [&](const std::string& day, int64_t n) { return nth_entry(*c, day, n); };
        q.beyond = [&](const std::string& day, const Rank& after) {
            // Whether the entry's player has a better one on the board.
            auto s = c->prepare(
                day.empty() ? "SELECT e.id, e.score, e.day IS NULL AND EXISTS (SELECT 1 FROM entries b WHERE "
                              "b.player = e.player AND"
                              " (b.score > e.score OR (b.score = e.score AND b.id < e.id)))"
                              " FROM entries e WHERE e.score <= ?1 AND (e.score < ?1 OR e.id > ?2) "
                              "ORDER BY e.score DESC, e.id LIMIT ?3"
                            : "SELECT e.id, e.score, EXISTS (SELECT 1 FROM entries b WHERE b.day = e.day AND "
                              "b.player = e.player AND"
                              " (b.score > e.score OR (b.score = e.score AND b.id < e.id)))"
                              " FROM entries e WHERE e.day = ?4 AND e.score <= ?1 AND (e.score < ?1 OR e.id > ?2)"
                              " ORDER BY e.score DESC, e.id LIMIT ?3");
            // One page of at most keep_batch entries, after the given place in board order. The
            // flag tells whether an entry has a better one of the same player above it; on the
            // all-time board it is false for an entry with a day, which is left to that day's
            // thinning.
            s.bind(1, after.score).bind(2, after.id).bind(3, keep_batch);
            if (!day.empty()) s.bind(4, day);
            std::vector<BeyondEntry> page;
            while (s.step()) page.push_back({{static_cast<int32_t>(s.integer(1)), s.integer(0)}, s.integer(2) != 0});
            return page;
        };
        // The DELETE repeats the conditions of the page, as the page was read outside this
        // transaction. If the player's better entry has gone since, this one has become the best
        // and stays.
        q.remove = [&](const std::string& day, const std::vector<int64_t>& ids) {
            return remove_entries(
                *c, ids,
                day.empty() ? "DELETE FROM entries WHERE id = ?1 AND day IS NULL AND EXISTS (SELECT 1 FROM entries b"
                              " WHERE b.player = entries.player AND (b.score > entries.score"
                              " OR (b.score = entries.score AND b.id < entries.id))) RETURNING id, score, day"
                            : "DELETE FROM entries WHERE id = ?1 AND EXISTS (SELECT 1 FROM entries b"
                              " WHERE b.day = entries.day AND b.player = entries.player AND (b.score > entries.score"
                              " OR (b.score = entries.score AND b.id < entries.id))) RETURNING id, score, day");
        };
        q.days_to_thin = [&](const std::string& last_day, int64_t n) {
            auto s = c->prepare(
                "SELECT day FROM days WHERE day <= ?1 AND (kept_entries IS NULL OR kept_entries > ?2) ORDER BY day");
            // Takes the days never thinned and those thinned to more than n. A day marked 500 is
            // taken again when n falls to 100, but not when it rises to 1000.
            s.bind(1, last_day).bind(2, n);
            std::vector<std::string> out;
            while (s.step()) out.push_back(s.text(0));
            return out;
        };
        q.mark_thinned = [&](const std::string& day, int64_t n) {
            c->prepare("UPDATE days SET kept_entries = ?2 WHERE day = ?1").bind(1, day).bind(2, n).step();
        };
        const int64_t removed = keep_entries_pass(q, now, keep, keep_days);
        // A row with 0 adds nothing to a sum, so removing such rows changes no rank; it keeps the
        // table small.
        if (removed > 0) c->exec("DELETE FROM rank_counts WHERE n = 0");
        return removed;
    }

    std::optional<int64_t> remove_player(const std::string& claim) override {
        auto c = pool_.take();
        // Goes by the player behind the name, so entries the player posted under other names are
        // removed too. The row in names stays, and with it the claim.
        const auto player = player_of(*c, claim);
        if (!player) return std::nullopt;
        std::vector<int64_t> ids;
        {
            auto s = c->prepare("SELECT id FROM entries WHERE player = ?1");
            s.bind(1, *player);
            while (s.step()) ids.push_back(s.integer(0));
        }
        int64_t removed = 0;
        // One transaction for each batch, so that the writer gets its turn in between. Five ids
        // with a batch of 2 go as 2, 2 and 1; the min keeps the last batch within the list.
        for (size_t at = 0; at < ids.size(); at += keep_batch) {
            const std::vector<int64_t> batch(
                ids.begin() + static_cast<std::ptrdiff_t>(at),
                ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + keep_batch)));
            removed += remove_entries(*c, batch, "DELETE FROM entries WHERE id = ?1 RETURNING id, score, day");
        }
        return removed;
    }

    bool block_player(const std::string& claim, int64_t now) override {
        auto c = pool_.take();
        const auto player = player_of(*c, claim);
        if (!player) return false;
        // Blocking again keeps the first row with its time and still returns true. The player's
        // entries stay; insert refuses the games that follow.
        c->prepare("INSERT INTO blocked_players (player, name, blocked_ms) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING")
            .bind(1, *player)
            .bind(2, claim)
            .bind(3, now)
            .step();
        return true;
    }

    bool player_blocked(const std::string& player) override {
        auto c = pool_.take();
        return c->prepare("SELECT 1 FROM blocked_players WHERE player = ?1").bind(1, player).step();
    }

    int64_t same_game_as(const std::string& recording_hash, const PlayPrint& play) override {
        auto c = pool_.take();
        {
            // The identical recording is looked for first, by its hash, and then a game that plays
            // the same. Gives the id of the entry, or 0 for neither.
            auto posted = c->prepare("SELECT id FROM entries WHERE recording_hash = ?1");
            if (posted.bind(1, recording_hash).step()) return posted.integer(0);
        }
        return same_play_entry(*c, play);
    }

    std::vector<BoardEntry> recent(int limit) override {
        auto c = pool_.take();
        auto s = c->prepare("SELECT " TOVLAK_ENTRY_COLUMNS_ONLY " FROM entries e ORDER BY e.id DESC LIMIT ?1");
        s.bind(1, limit);
        std::vector<BoardEntry> entries;
        while (s.step()) entries.push_back(entry_of(s));
        return entries;
    }

    std::string describe() const override { return "SQLite " + path_; }

    void ping() override {
        auto c = pool_.take();
        // Reads a table rather than a constant, so the database itself is touched. An empty table
        // is fine; an error is thrown as StorageError.
        c->prepare("SELECT 1 FROM days LIMIT 1").step();
    }

    std::optional<EntryStanding> standing(int64_t id) override {
        auto c = pool_.take();
        int32_t score = 0;
        EntryStanding st;
        {
            auto entry = c->prepare("SELECT score, day FROM entries WHERE id = ?1");
            if (!entry.bind(1, id).step()) return std::nullopt;
            score = static_cast<int32_t>(entry.integer(0));
            st.day = entry.is_null(1) ? "" : entry.text(1);
        }
        // Works from the score read above. An entry without a day has no daily rank to fill in.
        st.rank_all = standing_of(*c, "", score, id).first;
        if (!st.day.empty()) st.rank_daily = standing_of(*c, st.day, score, id).first;
        return st;
    }

    std::optional<std::string> entry_day(int64_t id) override {
        auto c = pool_.take();
        auto s = c->prepare("SELECT day FROM entries WHERE id = ?1");
        if (!s.bind(1, id).step()) return std::nullopt;
        // An empty string means an entry without a day, whereas nullopt above means no such entry.
        return s.is_null(0) ? "" : s.text(0);
    }

    TicketTally take_ticket_count(const std::string& address, const std::string& player, int64_t now) override {
        // Whole hours since the epoch: 7,500,000 ms lies in hour 2. Each hour has its own row, so
        // counting starts again at 1 without anything being reset.
        const int64_t hour = now / hour_ms;
        TicketTally tally;
        // The function refers to this call's locals, which works because write_count returns only
        // after the writer has run it.
        write_count([&](Connection& c) {
            auto raise = [&](const std::string& who) -> int64_t {
                // An empty address or player is not counted and gives 0; otherwise those without
                // one would share a row.
                if (who.empty()) return 0;
                auto s = c.prepare(
                    "INSERT INTO ticket_counts (who, hour, n) VALUES (?1, ?2, 1)"
                    " ON CONFLICT (who, hour) DO UPDATE SET n = n + 1 RETURNING n");
                // SQLite makes the change in the first step, before it hands out the RETURNING
                // row, so the statement need not be stepped to its end.
                s.bind(1, who).bind(2, hour).step();
                return s.integer(0);
            };
            tally = {raise(address), raise(player)};
        });
        return tally;
    }

    int64_t count_early_refusal(const std::string& ticket_id, int64_t now) override {
        int64_t n = 0;
        // The first refusal gives 1, the next 2. Each also renews at_ms, so forget_old_counts
        // reckons its two days from the latest refusal.
        write_count([&](Connection& c) {
            auto s = c.prepare(
                "INSERT INTO early_refusals (ticket, n, at_ms) VALUES (?1, 1, ?2)"
                " ON CONFLICT (ticket) DO UPDATE SET n = n + 1, at_ms = ?2 RETURNING n");
            s.bind(1, ticket_id).bind(2, now).step();
            n = s.integer(0);
        });
        return n;
    }

    ~SqliteStorage() override {
        {
            std::lock_guard lock(queue_mutex_);
            // Set under the lock, so the writer cannot check the flag, miss the change and then go
            // to sleep after the notification.
            stopping_ = true;
        }
        queue_ready_.notify_one();
        // The writer returns only once the queue is empty, so games already waiting are still
        // stored and answered. The join must come before the members it uses are destroyed.
        writer_.join();
    }

private:
    // A game waiting for the writer.
    struct Pending {
        const NewGame* game;
        std::promise<Added> result;
        // Or a count to write, in the writer's turn (no game then).
        std::function<void(Connection&)> work = {};
    };

    // Runs a count's writing on the writer's connection in its next turn:
    // one writer, so that writes never wait on each other's locks.
    void write_count(const std::function<void(Connection&)>& work) {
        // As in add_game, the queue points to this local, and the wait keeps it alive. The result
        // carries nothing here but the end of the work, or its exception.
        Pending p{nullptr, {}, work};
        auto done = p.result.get_future();
        {
            std::lock_guard lock(queue_mutex_);
            queue_.push_back(&p);
        }
        queue_ready_.notify_one();
        done.get();
    }

    // The one writer of games: each turn stores every game waiting in one
    // transaction, so that one sync of the disk carries them all; a game
    // that fails a check is rolled back to its own savepoint. Every game is
    // answered only once its transaction is committed.
    void write_games() {
        Connection& c = *writer_db_;
        for (;;) {
            std::vector<Pending*> batch;
            {
                std::unique_lock lock(queue_mutex_);
                queue_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                // Empty after the wait can only mean stopping. With games still queued, the loop
                // goes on even while stopping.
                if (queue_.empty()) return;
                // The bound keeps one transaction from growing without end under load; what is
                // left is taken in the next turn.
                while (!queue_.empty() && batch.size() < max_batch) {
                    batch.push_back(queue_.front());
                    queue_.pop_front();
                }
            }
            // The counts first, in a transaction of their own that does not
            // wait for the disk: a crash loses at most the last of them.
            std::vector<Pending*> counts;
            // The condition also collects: a Pending with work is added to counts and, through the
            // comma's true, erased from the batch. The games keep their order.
            std::erase_if(batch, [&](Pending* p) { return p->work && (counts.push_back(p), true); });
            if (!counts.empty()) write_counts(c, counts);
            if (batch.empty()) continue;
            std::vector<Added> results(batch.size());
            try {
                DatabaseTimer timer;
                Transaction t(c);
                for (size_t i = 0; i < batch.size(); ++i) {
                    // insert writes the ticket and the name before its later checks, so a refused
                    // game must undo them: its ticket then stays unspent and its name unclaimed.
                    // ROLLBACK TO leaves the savepoint itself in place, hence the RELEASE after
                    // it.
                    c.exec("SAVEPOINT game");
                    results[i] = insert(c, *batch[i]->game);
                    c.exec(results[i].outcome == AddOutcome::added ? "RELEASE game" : "ROLLBACK TO game; RELEASE game");
                }
                t.commit();
            } catch (...) {
                // An exception fails the whole batch, even games already inserted, because the
                // transaction was rolled back on the way here. The thread itself goes on with the
                // next turn.
                for (Pending* p : batch) p->result.set_exception(std::current_exception());
                continue;
            }
            // Only after the commit. Once answered, the Pending may be gone with its caller's
            // stack frame, so it is not touched again.
            for (size_t i = 0; i < batch.size(); ++i) batch[i]->result.set_value(results[i]);
            // After the answers, so this batch's callers do not wait for the checkpoint.
            bound_log(c);
        }
    }

    // Between batches, once the log has grown past its bound (or a while
    // has passed), it is emptied; a try the readers delay is made again
    // after the next batch.
    void bound_log(Connection& c) {
        const auto now = std::chrono::steady_clock::now();
        struct stat log {};
        // A log file that cannot be looked up counts as not large, which leaves the decision to
        // the time.
        const bool large = stat((path_ + "-wal").c_str(), &log) == 0 && log.st_size > max_log_bytes;
        if (!large && now - last_log_reset_ < log_reset_every) return;
        // When readers were in the way, the time stays as it was, so a reset that is due is still
        // due after the next batch.
        if (c.truncate_log(log_reset_wait_ms)) last_log_reset_ = now;
    }

    static void write_counts(Connection& c, const std::vector<Pending*>& counts) {
        try {
            // SQLite does not change this setting within a transaction, so it is switched before
            // the BEGIN and after the COMMIT.
            c.exec("PRAGMA synchronous = NORMAL");
            {
                Transaction t(c);
                for (Pending* p : counts) p->work(c);
                t.commit();
            }
            // Back before the games of the same turn are stored, whose commit has to reach the
            // disk.
            c.exec("PRAGMA synchronous = FULL");
        } catch (...) {
            // The counts of a turn share one transaction, so they fail together.
            for (Pending* p : counts) p->result.set_exception(std::current_exception());
            try {
                // Also on failure, or the games that follow would be answered before they are on
                // the disk.
                c.exec("PRAGMA synchronous = FULL");
            } catch (const StorageError&) {
            }
            return;
        }
        for (Pending* p : counts) p->result.set_value({});
    }

    // Runs within the savepoint set by write_games: any outcome but added is rolled back there, so
    // a check may come after a write. As the only code that adds entries, on a single thread, it
    // sees the games stored earlier in the same batch, and two copies sent together cannot both
    // pass.
    static Added insert(Connection& c, const NewGame& g) {
        if (c.prepare("SELECT 1 FROM blocked_players WHERE player = ?1").bind(1, g.player).step())
            return {AddOutcome::player_blocked};
        c.prepare("INSERT OR IGNORE INTO used_tickets (id, used_ms) VALUES (?1, ?2)").bind(1, g.ticket_id).bind(2, g.posted_ms).step();
        // The insert is the test: no row changed means the ticket was already used.
        if (c.changes() == 0) return {AddOutcome::ticket_used};
        // Claims the name if it is free, then reads whose it is. A new claim and the player's own
        // both match, and only another player's is refused.
        c.prepare("INSERT OR IGNORE INTO names (claim, player) VALUES (?1, ?2)").bind(1, g.claim).bind(2, g.player).step();
        {
            auto owner = c.prepare("SELECT player FROM names WHERE claim = ?1");
            if (owner.bind(1, g.claim).step() && owner.text(0) != g.player) return {AddOutcome::name_claimed};
        }
        {
            auto posted = c.prepare("SELECT id FROM entries WHERE recording_hash = ?1");
            if (posted.bind(1, g.recording_hash).step()) return same_game(posted.integer(0));
        }
        if (const int64_t same = same_play_entry(c, g.play)) return same_game(same);
        {
            auto s = c.prepare(
                "INSERT INTO entries (day, name, claim, player, score, level, columns, ticks, played_ms, posted_ms,"
                " ticket, recording_hash, details) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
            // Stored as NULL, so the entry is on no day's board and is skipped wherever the SQL
            // asks for a day.
            if (g.day.empty()) s.bind_null(1);
            else s.bind(1, g.day);
            s.bind(2, g.name).bind(3, g.claim).bind(4, g.player).bind(5, g.score).bind(6, g.level);
            s.bind(7, g.columns).bind(8, static_cast<int64_t>(g.ticks)).bind(9, g.played_ms).bind(10, g.posted_ms);
            s.bind(11, g.ticket_id).bind(12, g.recording_hash).bind(13, g.details).step();
        }
        Added added;
        // Read at once, since the insert of the recording below changes the last row id.
        added.id = c.last_id();
        c.prepare("INSERT INTO recordings (entry_id, data) VALUES (?1, ?2)").bind(1, added.id).bind_blob(2, g.recording).step();
        store_play(c, added.id, g.play);
        if (!g.day.empty()) c.prepare("INSERT OR IGNORE INTO days (day) VALUES (?1)").bind(1, g.day).step();
        // The counts of both boards rise with the entry, in one transaction; a count without its
        // entry would shift the rank of everyone below.
        count_rank(c, "", g.score, added.id, 1);
        if (!g.day.empty()) count_rank(c, g.day, g.score, added.id, 1);
        return added;
    }

    // The tables of the rule on copies, the tickets counted per hour and the
    // refusals of a ticket's game as too early.
    static Added same_game(int64_t entry) {
        Added a;
        a.outcome = AddOutcome::recording_posted;
        a.same_as = entry;
        return a;
    }

    // The entry that a game with this print plays as for the most part, or 0:
    // one look in the index for each checkpoint, the longest first.
    static int64_t same_play_entry(Connection& c, const PlayPrint& play) {
        // Runs from the last checkpoint down to 0; a print without checkpoints gives 0 at once.
        for (int i = play.checkpoints(); i-- > 0;) {
            auto s = c.prepare(
                "SELECT k.entry_id, p.pieces FROM play_keys k JOIN play_prints p ON p.entry_id = k.entry_id"
                " WHERE k.key = ?1 ORDER BY k.entry_id");
            // Entries with the same hash come with the lowest id first, so the earliest that
            // same_play_at accepts is returned. It is given the checkpoint and the piece counts of
            // both games, as an equal hash alone does not decide.
            s.bind_blob(1, key_bytes(play.prefix[i]));
            while (s.step())
                if (same_play_at(i, s.integer(1), play.pieces)) return s.integer(0);
        }
        return 0;
    }

    // The print in one row, and each of its hashes in the index.
    static void store_play(Connection& c, int64_t id, const PlayPrint& play) {
        // A game with no checkpoint leaves no print, so it can be recognized later only by its
        // recording's hash.
        if (play.checkpoints() == 0) return;
        const std::string keys = print_keys(play);
        c.prepare("INSERT INTO play_prints (entry_id, pieces, keys) VALUES (?1, ?2, ?3)")
            .bind(1, id)
            .bind(2, int64_t{play.pieces})
            .bind_blob(3, keys)
            .step();
        // play_slots supplies the numbers i. For 24 bytes, i is 0, 1 and 2, and substr, which
        // counts from 1, cuts at 1, 9 and 17. A hash without a number in play_slots would not be
        // indexed.
        c.prepare(
             "INSERT OR IGNORE INTO play_keys (key, entry_id)"
             " SELECT substr(?1, 8 * i + 1, 8), ?2 FROM play_slots WHERE 8 * i < length(?1)")
            .bind_blob(1, keys)
            .bind(2, id)
            .step();
    }

    static void forget_old_counts(Connection& c, int64_t now) {
        // Keeps the current hour and the one before: in hour 500, rows below 499 go.
        c.prepare("DELETE FROM ticket_counts WHERE hour < ?1").bind(1, now / hour_ms - 1).step();
        c.prepare("DELETE FROM early_refusals WHERE at_ms < ?1").bind(1, now - 2 * 24 * 3600 * 1000).step();
    }

    static void count_rank(Connection& c, const std::string& board, int32_t score, int64_t id, int64_t by) {
        // Each board has two rows to change: score 12345 falls in bucket 12 of width 1000 and
        // bucket 1234 of width 10. The stripe splits a bucket's count over several rows by entry
        // id, so readers must sum over the stripes.
        for (const int64_t width : {rank_coarse_width, rank_fine_width})
            c.prepare("INSERT INTO rank_counts (board, width, bucket, stripe, n) VALUES (?1, ?2, ?3, ?4, ?5)"
                      " ON CONFLICT (board, width, bucket, stripe) DO UPDATE SET n = rank_counts.n + ?5")
                .bind(1, board)
                .bind(2, width)
                .bind(3, score / width)
                .bind(4, id % rank_stripes)
                .bind(5, by)
                .step();
    }

    static std::optional<std::string> player_of(Connection& c, const std::string& claim) {
        auto s = c.prepare("SELECT player FROM names WHERE claim = ?1");
        if (!s.bind(1, claim).step()) return std::nullopt;
        return s.text(0);
    }

    // n counts from 1: the first entry is at offset 0. Nothing when the board has fewer than n.
    static std::optional<Rank> nth_entry(Connection& c, const std::string& day, int64_t n) {
        auto s = c.prepare(
            day.empty() ? "SELECT score, id FROM entries ORDER BY score DESC, id LIMIT 1 OFFSET ?1"
                        : "SELECT score, id FROM entries WHERE day = ?2 ORDER BY score DESC, id LIMIT 1 OFFSET ?1");
        s.bind(1, n - 1);
        if (!day.empty()) s.bind(2, day);
        if (!s.step()) return std::nullopt;
        return Rank{static_cast<int32_t>(s.integer(0)), s.integer(1)};
    }

    // Runs delete_sql (which deletes the entry ?1 when it still should go,
    // returning its id, score and day) for each id, and takes the entries
    // deleted off the counts, in one transaction; the recordings go with
    // their entries. How many were deleted.
    static int64_t remove_entries(Connection& c, const std::vector<int64_t>& ids, const char* delete_sql) {
        Transaction t(c);
        std::vector<RemovedEntry> removed;
        for (const int64_t id : ids) {
            auto s = c.prepare(delete_sql);
            // No row back means the entry was already gone or no longer meets the condition; it is
            // then left out of the counts and of the result.
            if (s.bind(1, id).step()) removed.push_back({s.integer(0), static_cast<int32_t>(s.integer(1)), s.text(2)});
        }
        for (const RankCountChange& change : rank_count_changes(removed))
            c.prepare(
                 "UPDATE rank_counts SET n = n + ?5 WHERE board = ?1 AND width = ?2 AND bucket = ?3 AND stripe = ?4")
                .bind(1, change.board)
                .bind(2, change.width)
                .bind(3, change.bucket)
                .bind(4, change.stripe)
                .bind(5, change.by)
                .step();
        t.commit();
        return static_cast<int64_t>(removed.size());
    }

    // An entry from the columns TOVLAK_ENTRY_COLUMNS names.
    static BoardEntry entry_of(Statement& s) {
        BoardEntry e;
        e.id = s.integer(0);
        e.name = s.text(1);
        e.score = static_cast<int32_t>(s.integer(2));
        e.level = static_cast<int16_t>(s.integer(3));
        e.columns = static_cast<int32_t>(s.integer(4));
        e.posted_ms = s.integer(5);
        e.day = s.text(6);
        e.has_recording = s.integer(7) != 0;
        return e;
    }
    static std::vector<BoardEntry> read_entries(Statement& s) {
        std::vector<BoardEntry> entries;
        while (s.step()) entries.push_back(entry_of(s));
        return entries;
    }

    // The most requests, games and counts together, that the writer takes in one turn.
    static constexpr size_t max_batch = 256;
    // 8,388,608 bytes; beyond this, the log is emptied without waiting for log_reset_every.
    static constexpr off_t max_log_bytes = 8 << 20;
    static constexpr auto log_reset_every = std::chrono::seconds(30);
    // Kept short because the writer stores nothing while it waits for the readers.
    static constexpr int log_reset_wait_ms = 500;
    static constexpr int64_t hour_ms = 3600 * 1000;
    // The entry's rank, summed from the counts of the coarse and the fine
    // buckets above the entry's, then counted among the entries of its own
    // fine bucket; and the board's size, the sum of its coarse buckets. One
    // statement reads both from one snapshot of the database.
    static std::pair<int64_t, int64_t> standing_of(Connection& c, const std::string& day, int32_t score, int64_t id) {
        // With widths 1000 and 10, score 12345 sums the coarse buckets above 12, then the fine
        // ones 1235 to 1299, then counts entries from 12340 to 12349 with a higher score, or the
        // same score and a lower id. If these give 40, 6 and 2, the rank is 49. The coarse width
        // has to be a multiple of the fine one, or the ranges would overlap or leave gaps.
        auto s = c.prepare(
            day.empty()
                ? "SELECT (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = ?3 AND width = ?4 AND bucket > ?1 / ?4)"
                  " + (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = ?3 AND width = ?5"
                  "    AND bucket > ?1 / ?5 AND bucket < (?1 / ?4 + 1) * (?4 / ?5))"
                  " + (SELECT COUNT(*) FROM entries"
                  "    WHERE score >= ?1 / ?5 * ?5 AND score < ?1 / ?5 * ?5 + ?5 AND (score > ?1 OR (score = ?1 AND id < ?2)))"
                  " + 1,"
                  " (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = ?3 AND width = ?4)"
                : "SELECT (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = ?3 AND width = ?4 AND bucket > ?1 / ?4)"
                  " + (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = ?3 AND width = ?5"
                  "    AND bucket > ?1 / ?5 AND bucket < (?1 / ?4 + 1) * (?4 / ?5))"
                  " + (SELECT COUNT(*) FROM entries WHERE day = ?3"
                  "    AND score >= ?1 / ?5 * ?5 AND score < ?1 / ?5 * ?5 + ?5 AND (score > ?1 OR (score = ?1 AND id < ?2)))"
                  " + 1,"
                  " (SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = ?3 AND width = ?4)");
        s.bind(1, score).bind(2, id).bind(3, day).bind(4, rank_coarse_width).bind(5, rank_fine_width);
        // The query has no FROM at its outer level, so there is exactly one row; on an empty board
        // its sums are 0 through COALESCE.
        s.step();
        return {s.integer(0), s.integer(1)};
    }

    std::string path_;
    ConnectionPool<Connection> pool_;
    // Guards queue_ and stopping_, which callers and the writer share.
    std::mutex queue_mutex_;
    std::condition_variable queue_ready_;
    // Borrowed pointers to the waiting callers' locals; the writer takes each one out before
    // answering it.
    std::deque<Pending*> queue_;
    bool stopping_ = false;
    // Used by the writer thread alone once the constructor is done, so it needs no lock.
    std::unique_ptr<Connection> writer_db_;
    // Touched only by the writer. It starts at the time of construction, so the first reset by
    // time comes after log_reset_every.
    std::chrono::steady_clock::time_point last_log_reset_ = std::chrono::steady_clock::now();
    // Declared after the members it uses, and assigned in the constructor's body when they are
    // ready.
    std::thread writer_;
};

}  // namespace

// Throws StorageError when the database cannot be opened or has a newer schema than this server
// knows.
std::unique_ptr<Storage> open_sqlite_storage(const std::string& path, int max_connections) {
    return std::make_unique<SqliteStorage>(path, max_connections);
}

}  // namespace board
