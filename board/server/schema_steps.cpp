/*
 * Holds the SQL that brings a database up to date, one list for SQLite and one for PostgreSQL, and
 * words the operator's messages about it. A step's place is its version: the step at index v leads
 * from version v to v + 1, and the length of the list is the latest version. So a new step goes at
 * the end of both lists at once, and moving or removing one would change what a stored version
 * means. Step 1 leaves tables that already stand as they are, through IF NOT EXISTS; step 2
 * creates outright and fails if run twice.
 */
#include "board/server/schema_steps.h"

#include <iterator>

#include "board/server/operator_notes.h"

namespace board {

namespace {

// Version 1: the tables as the first servers made them, before the version
// was kept (their databases are read as version 1).
constexpr SchemaStep sqlite_steps[] = {
    {"the boards, recordings, names, used tickets, days and rank counts", R"sql(
CREATE TABLE IF NOT EXISTS entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    day TEXT,
    name TEXT NOT NULL,
    claim TEXT NOT NULL,
    player TEXT NOT NULL,
    score INTEGER NOT NULL,
    level INTEGER NOT NULL,
    columns INTEGER NOT NULL,
    ticks INTEGER NOT NULL,
    played_ms INTEGER NOT NULL,
    posted_ms INTEGER NOT NULL,
    ticket TEXT NOT NULL UNIQUE,
    recording_hash TEXT NOT NULL UNIQUE
);
CREATE INDEX IF NOT EXISTS entries_by_rank ON entries (score DESC, id);
CREATE INDEX IF NOT EXISTS entries_by_day_rank ON entries (day, score DESC, id) WHERE day IS NOT NULL;
CREATE TABLE IF NOT EXISTS recordings (
    entry_id INTEGER PRIMARY KEY REFERENCES entries (id) ON DELETE CASCADE,
    data BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS names (claim TEXT PRIMARY KEY, player TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS used_tickets (id TEXT PRIMARY KEY, used_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS used_tickets_by_time ON used_tickets (used_ms);
CREATE TABLE IF NOT EXISTS days (day TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS rank_counts (
    board TEXT NOT NULL,
    width INTEGER NOT NULL,
    bucket INTEGER NOT NULL,
    stripe INTEGER NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (board, width, bucket, stripe)
) WITHOUT ROWID;
)sql"},
    {"blocked players, the indexes of each player's entries, and how far each day's board was thinned", R"sql(
ALTER TABLE days ADD COLUMN kept_entries INTEGER;
CREATE INDEX entries_by_player ON entries (player, score DESC, id);
CREATE INDEX entries_by_day_player ON entries (day, player, score DESC, id) WHERE day IS NOT NULL;
CREATE TABLE blocked_players (player TEXT PRIMARY KEY, name TEXT NOT NULL, blocked_ms INTEGER NOT NULL);
)sql"},
    {"name claims that ignore spaces anywhere and the characters that look alike in the game's font", R"sql(
CREATE TEMPORARY TABLE refolded AS
    SELECT replace(replace(replace(replace(replace(replace(replace(replace(replace(lower(claim), ' ', ''), 'i', 'l'), '|', 'l'), '1', 'l'), '0', 'o'), 'c', 'o'), ';', ':'), '2', 'z'), 'm', 'n') AS claim, player,
           (SELECT MIN(posted_ms) FROM entries e WHERE e.player = names.player) AS first
    FROM names;
DELETE FROM names;
INSERT INTO names (claim, player)
    SELECT claim, player FROM (SELECT claim, player, MIN(COALESCE(first, 9223372036854775807)) FROM refolded GROUP BY claim);
DROP TABLE refolded;
UPDATE entries SET claim = replace(replace(replace(replace(replace(replace(replace(replace(replace(lower(claim), ' ', ''), 'i', 'l'), '|', 'l'), '1', 'l'), '0', 'o'), 'c', 'o'), ';', ':'), '2', 'z'), 'm', 'n');
)sql"},
    {"the resting places of each entry's pieces, by which a copy of it is known, and the counts of tickets and of games that came too early", R"sql(
CREATE TABLE plays (
    key INTEGER NOT NULL,
    entry_id INTEGER NOT NULL REFERENCES entries (id) ON DELETE CASCADE,
    pieces INTEGER NOT NULL,
    PRIMARY KEY (key, entry_id)
) WITHOUT ROWID;
CREATE INDEX plays_by_entry ON plays (entry_id);
CREATE TABLE ticket_counts (
    who TEXT NOT NULL,
    hour INTEGER NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (who, hour)
) WITHOUT ROWID;
CREATE TABLE early_refusals (ticket TEXT PRIMARY KEY, n INTEGER NOT NULL, at_ms INTEGER NOT NULL);
)sql"},
    {"the indexes of each name's entries and of names by their first letters, for players' pages and the search", R"sql(
CREATE INDEX entries_by_claim ON entries (claim, id);
CREATE INDEX entries_by_claim_rank ON entries (claim, score DESC, id);
CREATE INDEX entries_by_claim_day ON entries (claim, day, score DESC, id) WHERE day IS NOT NULL;
)sql"},
    // The hashes an entry had in plays, each as 8 bytes high byte first
    // (play_key and play_key_list are the server's own functions); an
    // entry's keys leave the index with its print.
    {"each entry's resting places in one row, the index of copies keyed by their hash alone", R"sql(
CREATE TABLE play_prints (
    entry_id INTEGER PRIMARY KEY REFERENCES entries (id) ON DELETE CASCADE,
    pieces INTEGER NOT NULL,
    keys BLOB NOT NULL
);
CREATE TABLE play_keys (
    key BLOB NOT NULL,
    entry_id INTEGER NOT NULL,
    PRIMARY KEY (key, entry_id)
) WITHOUT ROWID;
CREATE TABLE play_slots (i INTEGER PRIMARY KEY);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 63) INSERT INTO play_slots SELECT i FROM n;
CREATE TRIGGER play_keys_go AFTER DELETE ON play_prints BEGIN
    DELETE FROM play_keys WHERE entry_id = OLD.entry_id AND key IN
        (SELECT substr(OLD.keys, 8 * i + 1, 8) FROM play_slots WHERE 8 * i < length(OLD.keys));
END;
INSERT INTO play_prints (entry_id, pieces, keys)
    SELECT entry_id, MAX(pieces), play_key_list(key) FROM plays GROUP BY entry_id;
INSERT INTO play_keys (key, entry_id) SELECT play_key(key), entry_id FROM plays;
DROP TABLE plays;
)sql"},
    {"each entry's player details but the name, as one JSON object", R"sql(
ALTER TABLE entries ADD COLUMN details TEXT NOT NULL DEFAULT '{}';
)sql"},
};

// The same steps for PostgreSQL, where INTEGER has 32 bits, so ids and milliseconds are BIGINT.
// INCLUDE carries further columns in the rank indexes, so that a query needing only those can be
// answered from the index. Step 3 lowers the case first, so that capitals fold too: "Mic 2"
// becomes "mic2", then "nloz". Old claims may fold into one, and claim is the primary key, so
// DISTINCT ON keeps a single row: the player with the earliest entry, those without entries last,
// then the lower player value. SQLite reaches the same choice with MIN, the largest 64-bit number
// standing for no entry.
constexpr SchemaStep postgres_steps[] = {
    {"the boards, recordings, names, used tickets, days and rank counts", R"sql(
CREATE TABLE IF NOT EXISTS entries (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    day TEXT,
    name TEXT NOT NULL,
    claim TEXT NOT NULL,
    player TEXT NOT NULL,
    score INTEGER NOT NULL,
    level SMALLINT NOT NULL,
    columns INTEGER NOT NULL,
    ticks BIGINT NOT NULL,
    played_ms BIGINT NOT NULL,
    posted_ms BIGINT NOT NULL,
    ticket TEXT NOT NULL UNIQUE,
    recording_hash TEXT NOT NULL UNIQUE
);
CREATE INDEX IF NOT EXISTS entries_by_rank ON entries (score DESC, id)
    INCLUDE (name, level, columns, posted_ms, day);
CREATE INDEX IF NOT EXISTS entries_by_day_rank ON entries (day, score DESC, id)
    INCLUDE (name, level, columns, posted_ms) WHERE day IS NOT NULL;
CREATE TABLE IF NOT EXISTS recordings (
    entry_id BIGINT PRIMARY KEY REFERENCES entries (id) ON DELETE CASCADE,
    data BYTEA NOT NULL
);
CREATE TABLE IF NOT EXISTS names (claim TEXT PRIMARY KEY, player TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS used_tickets (id TEXT PRIMARY KEY, used_ms BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS used_tickets_by_time ON used_tickets (used_ms);
CREATE TABLE IF NOT EXISTS days (day TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS rank_counts (
    board TEXT NOT NULL,
    width INTEGER NOT NULL,
    bucket INTEGER NOT NULL,
    stripe INTEGER NOT NULL,
    n BIGINT NOT NULL,
    PRIMARY KEY (board, width, bucket, stripe)
);
)sql"},
    {"blocked players, the indexes of each player's entries, and how far each day's board was thinned", R"sql(
ALTER TABLE days ADD COLUMN kept_entries BIGINT;
CREATE INDEX entries_by_player ON entries (player, score DESC, id);
CREATE INDEX entries_by_day_player ON entries (day, player, score DESC, id) WHERE day IS NOT NULL;
CREATE TABLE blocked_players (player TEXT PRIMARY KEY, name TEXT NOT NULL, blocked_ms BIGINT NOT NULL);
)sql"},
    {"name claims that ignore spaces anywhere and the characters that look alike in the game's font", R"sql(
CREATE TEMPORARY TABLE refolded AS
    SELECT replace(replace(replace(replace(replace(replace(replace(replace(replace(lower(claim), ' ', ''), 'i', 'l'), '|', 'l'), '1', 'l'), '0', 'o'), 'c', 'o'), ';', ':'), '2', 'z'), 'm', 'n') AS claim, player,
           (SELECT MIN(posted_ms) FROM entries e WHERE e.player = names.player) AS first
    FROM names;
DELETE FROM names;
INSERT INTO names (claim, player)
    SELECT DISTINCT ON (claim) claim, player FROM refolded ORDER BY claim, first NULLS LAST, player;
DROP TABLE refolded;
UPDATE entries SET claim = replace(replace(replace(replace(replace(replace(replace(replace(replace(lower(claim), ' ', ''), 'i', 'l'), '|', 'l'), '1', 'l'), '0', 'o'), 'c', 'o'), ';', ':'), '2', 'z'), 'm', 'n');
)sql"},
    {"the resting places of each entry's pieces, by which a copy of it is known, and the counts of tickets and of games that came too early", R"sql(
CREATE TABLE plays (
    key BIGINT NOT NULL,
    entry_id BIGINT NOT NULL REFERENCES entries (id) ON DELETE CASCADE,
    pieces INTEGER NOT NULL,
    PRIMARY KEY (key, entry_id)
);
CREATE INDEX plays_by_entry ON plays (entry_id);
CREATE TABLE ticket_counts (
    who TEXT NOT NULL,
    hour BIGINT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (who, hour)
);
CREATE TABLE early_refusals (ticket TEXT PRIMARY KEY, n INTEGER NOT NULL, at_ms BIGINT NOT NULL);
)sql"},
    {"the indexes of each name's entries and of names by their first letters, for players' pages and the search", R"sql(
CREATE INDEX entries_by_claim ON entries (claim, id);
CREATE INDEX entries_by_claim_rank ON entries (claim, score DESC, id);
CREATE INDEX entries_by_claim_day ON entries (claim, day, score DESC, id) WHERE day IS NOT NULL;
CREATE INDEX names_by_prefix ON names (claim COLLATE "C");
)sql"},
    // Looked up by any of its hashes in the inverted index, kept up to date
    // at each insert: a pending list would be read through at every post.
    // The older table stays, emptied: a server of the earlier version that
    // shares the database goes on storing its games there until it is
    // upgraded too.
    {"each entry's resting places in one row, the index of copies keyed by their hash alone", R"sql(
CREATE TABLE play_prints (
    entry_id BIGINT PRIMARY KEY REFERENCES entries (id) ON DELETE CASCADE,
    pieces INTEGER NOT NULL,
    keys BIGINT[] NOT NULL
);
INSERT INTO play_prints (entry_id, pieces, keys)
    SELECT entry_id, MAX(pieces), array_agg(key) FROM plays GROUP BY entry_id;
CREATE INDEX play_prints_by_key ON play_prints USING gin (keys) WITH (fastupdate = off);
DELETE FROM plays;
)sql"},
    {"each entry's player details but the name, as one JSON object", R"sql(
ALTER TABLE entries ADD COLUMN details TEXT NOT NULL DEFAULT '{}';
)sql"},
};

// Only the lengths are compared; that the steps at one index do the same work is left to whoever
// edits them. The means may differ: in step 6 SQLite has no index over the parts of a blob, so
// play_keys holds one row for each hash, and a trigger removes them by cutting keys into pieces of
// 8 bytes. Slot 2 is bytes 17 to 24, and slots 0 to 63 reach 64 hashes, or 512 bytes. PostgreSQL
// indexes the array itself and needs neither table nor trigger.
static_assert(std::size(sqlite_steps) == std::size(postgres_steps), "each step is made for both databases");

}  // namespace

// The span looks into an array that lives as long as the program, so it may be kept and nothing is
// to be freed.
std::span<const SchemaStep> sqlite_schema_steps() { return sqlite_steps; }
// For either list, the steps a database still lacks start at the index equal to its version: at
// version 5 those are indexes 5 and 6, the one-row prints and the details.
std::span<const SchemaStep> postgres_schema_steps() { return postgres_steps; }
// Counted from the SQLite list but true of both, as the assertion above holds their lengths equal.
// It grows by itself when a step is added, so there is no separate number to keep in step.
int latest_schema_version() { return static_cast<int>(std::size(sqlite_steps)); }

// Tells the operator what was done to the database at where, after the fact: it runs no step
// itself. Equal versions mean nothing was done, so a start on an up-to-date database stays silent.
// Both versions have to lie between 0 and the latest, since they serve as bounds into the list of
// steps.
void tell_schema_made(const std::string& where, int from, int to) {
    if (from == to) return;
    // Version 0 is a database without tables. It gets one short note, as the list of every step
    // would tell the operator nothing about data that was there before.
    if (from == 0) {
        tell_operator("schema_made", "made the tables of " + where + " at schema version " + std::to_string(to));
        return;
    }
    std::string steps;
    // Step v is the one that leaves version v, so from is included and to is not: an upgrade from
    // 5 to 7 names the steps at 5 and 6, with "; " before the second only. The texts come from the
    // SQLite list for either database, so the descriptions in the two lists have to stay the same
    // word for word.
    for (int v = from; v < to; ++v) steps += std::string(v > from ? "; " : "") + sqlite_steps[v].what;
    tell_operator("schema_upgraded", "upgraded " + where + " from schema version " + std::to_string(from) + " to " +
                                         std::to_string(to) + ": " + steps);
}

// Only words the message; refusing to go on is the caller's part. It is meant for a version above
// latest_schema_version(), for which this program has no steps and cannot know what the tables
// look like. Both numbers are named so that the operator sees how far apart the database and the
// server are.
std::string newer_schema_message(const std::string& where, int version) {
    return where + " has schema version " + std::to_string(version) + ", newer than this server's " +
           std::to_string(latest_schema_version()) + ": it was upgraded by a newer tovlak-board, which it needs";
}

}  // namespace board
