#pragma once
// Where the boards live: one interface over SQLite (a file of the data
// folder, the default) and PostgreSQL (a database several servers share).
// Every call is a complete unit: a game is stored whole or not at all.
// Implementations may be called from any number of threads at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "board/play_print.h"

namespace board {

// The database failed or cannot be reached; the message says how, without
// any password of the connection string.
struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct NewGame {
    std::string ticket_id;
    std::string day;          // the daily board it enters, or "" for the all-time board only
    std::string name;
    std::string claim;        // name_claim(name)
    std::string details = "{}";  // the player's other details, as stored_details gives them
    std::string player;       // player_hash of the key that posts it
    int32_t score = 0;
    int16_t level = 0;
    int32_t columns = 0;
    uint64_t ticks = 0;
    int64_t played_ms = 0;
    int64_t posted_ms = 0;
    // The SHA-256 of the game's trace, one entry each: keys that change
    // nothing do not make a copy another game.
    std::string recording_hash;
    std::string recording;       // the recording's text, compressed
    // Where its pieces came to rest: a game that plays as an entry for the
    // most part is that entry's (play_print.h).
    PlayPrint play;
};

enum class AddOutcome { added, ticket_used, name_claimed, recording_posted, player_blocked };

struct Added {
    AddOutcome outcome = AddOutcome::added;
    int64_t id = 0;
    int64_t rank_all = 0;
    int64_t rank_daily = 0;  // 0 when the game is not on a daily board
    // How many entries each board holds, counted with the game's rank (so
    // never fewer than it).
    int64_t entries_all = 0;
    int64_t entries_daily = 0;  // 0 when the game is not on a daily board
    // recording_posted: the entry it is the same game as.
    int64_t same_as = 0;
};

// Where an entry stands: its rank on the all-time board, and on its day's.
struct EntryStanding {
    int64_t rank_all = 0;
    std::string day;  // "" for the all-time board only
    int64_t rank_daily = 0;
};

// Tickets asked for in an hour by one address and by one player key.
struct TicketTally {
    int64_t by_address = 0;
    int64_t by_player = 0;
};

struct BoardEntry {
    int64_t rank = 0;
    int64_t id = 0;
    std::string name;
    int32_t score = 0;
    int16_t level = 0;
    int32_t columns = 0;
    int64_t posted_ms = 0;
    std::string day;
    bool has_recording = false;  // filled only when asked for
    int64_t played_ms = 0;       // filled by entry() only
    std::string details;         // the player's other details, filled by entry() only
};

// A place on a board: the score and id of an entry, which order the board
// (higher scores first, then earlier entries).
struct BoardCursor {
    int32_t score = 0;
    int64_t id = 0;
};

struct BoardPlace {
    BoardCursor from;
    int64_t skip = 0;
};

// A claim's best entry on one board, its rank there in entry.rank, and how
// many entries that board holds.
struct RankedBest {
    std::string board;  // "" for the all-time board, else the day
    BoardEntry entry;
    int64_t board_size = 0;
};

// What a player's page shows of a claim, read at once: its bests as
// bests_of gives them, each ranked, and its last games as games_of does.
struct PlayerRecord {
    std::vector<RankedBest> bests;
    std::vector<BoardEntry> games;
};

class Storage {
public:
    virtual ~Storage() = default;

    // Quick refusals before a game is replayed; add_game checks them again.
    virtual bool ticket_used(const std::string& ticket_id) = 0;
    virtual bool name_taken_by_other(const std::string& claim, const std::string& player) = 0;
    // A ticket spent on a game that was replayed and refused.
    virtual void spend_ticket(const std::string& ticket_id, int64_t now_ms) = 0;
    // Stores the game, its recording, its name's claim and its ticket's use
    // in one transaction, or nothing and says which check failed; a game
    // stored is told its rank and its boards' sizes.
    virtual Added add_game(const NewGame& game) = 0;

    // A board in rank order: the all-time board when day is "". Whether each
    // entry's recording is kept is looked up only when asked.
    virtual std::vector<BoardEntry> board(const std::string& day, int64_t offset, int limit, bool with_recordings) = 0;
    // Keyset reads: the entries of a board from the cursor on (the cursor's
    // own entry first, if it is there) less the first skip of them, or, with
    // before, the limit entries just above it; in rank order either way,
    // rank left 0.
    virtual std::vector<BoardEntry> board_at(const std::string& day, BoardCursor cursor, bool before, int limit,
                                             bool with_recordings, int64_t skip) = 0;
    // A place of a board (offset 0 is the first), found from the counts of
    // entries by score: a cursor at the top of the scores the place falls
    // among, and how many entries from there stand before it; nullopt past
    // the board's end.
    virtual std::optional<BoardPlace> place_at(const std::string& day, int64_t offset) = 0;
    // The rank the cursor's place has on a board, and the board's size.
    virtual std::pair<int64_t, int64_t> standing(const std::string& day, BoardCursor cursor) = 0;
    // One entry, with whether its recording is kept, and its name's claim.
    virtual std::optional<BoardEntry> entry(int64_t id, std::string* claim = nullptr) = 0;
    // A claim's best entry on a board.
    virtual std::optional<BoardEntry> best_of(const std::string& day, const std::string& claim) = 0;
    // A claim's best entry on the all-time board, then on each of the last
    // days' boards it entered, latest day first; none when it has no entry.
    virtual std::vector<BoardEntry> bests_of(const std::string& claim, int days) = 0;
    // A claim's last entries, latest first, with whether each recording is kept.
    virtual std::vector<BoardEntry> games_of(const std::string& claim, int limit) = 0;
    // bests_of(claim, days) ranked and games_of(claim, games), from one
    // snapshot of the database in one round trip.
    virtual PlayerRecord player_record(const std::string& claim, int games, int days) = 0;
    // The claims that start with prefix, in order, each by its best entry on
    // the all-time board.
    virtual std::vector<BoardEntry> names_from(const std::string& prefix, int limit) = 0;
    // Days that have a daily board, latest first.
    virtual std::vector<std::string> days(int limit) = 0;
    // The compressed recording of an entry, if the entry and its recording
    // are kept.
    virtual std::optional<std::string> recording(int64_t id) = 0;
    // The operator's removal of an entry; false when there is none.
    virtual bool remove(int64_t id) = 0;
    // Forgets used tickets that can no longer be presented, and, with
    // keep_replays above 0, the recordings of entries in no board's first
    // keep_replays.
    virtual void maintain(int64_t now_ms, int64_t keep_replays) = 0;
    // --keep-entries and --keep-days (entry_keeping.h): removes the
    // entries the rule does not keep, with their recordings; how many. A
    // pass asked to stop ends after the batch under way.
    virtual int64_t keep_entries(int64_t now_ms, int64_t keep_entries, int keep_days,
                                 const std::function<bool()>& stopping = {}) = 0;

    // The operator's moderation, by a name a player key holds (the name's
    // claim, name_claim): nullopt when no key holds it. Removes every entry
    // of that key, under any name; how many.
    virtual std::optional<int64_t> remove_player(const std::string& claim) = 0;
    // Refuses that key's games from now on (add_game: player_blocked);
    // false when no key holds the name.
    virtual bool block_player(const std::string& claim, int64_t now_ms) = 0;
    // A quick refusal before a game is replayed; add_game checks it again.
    virtual bool player_blocked(const std::string& player) = 0;
    // The entry a replayed game is the same game as (by its trace's hash or
    // where its pieces came to rest), or 0: a quick refusal before its
    // recording is compressed and stored; add_game checks it again.
    virtual int64_t same_game_as(const std::string& recording_hash, const PlayPrint& play) = 0;
    // The last entries posted, latest first.
    virtual std::vector<BoardEntry> recent(int limit) = 0;

    // "SQLite FILE" or "PostgreSQL database D on H", for the log.
    virtual std::string describe() const = 0;
    // Throws StorageError unless the database answers a query.
    virtual void ping() = 0;

    // An entry's standing, if there is such an entry.
    virtual std::optional<EntryStanding> standing(int64_t id) = 0;
    // An entry's daily board ("" for the all-time board only), if there is
    // such an entry.
    virtual std::optional<std::string> entry_day(int64_t id) = 0;
    // Counts a ticket asked for by address and player key (either "" when
    // not known) in the hour of now_ms, given or refused; says how many each
    // has asked for in that hour with it.
    virtual TicketTally take_ticket_count(const std::string& address, const std::string& player, int64_t now_ms) = 0;
    // Counts one more refusal of a ticket's game as too early; says how many
    // it has had.
    virtual int64_t count_early_refusal(const std::string& ticket_id, int64_t now_ms) = 0;
};

// --db's value: a postgresql:// or postgres:// address, else a file path.
bool is_postgres_address(const std::string& db);
// Opens (and creates or updates the tables of) the database; connections
// are opened as they are needed, at most max_connections at once.
// The tables are made, or an older database's upgraded, in one transaction
// (schema_steps.h); a database newer than this server is refused.
std::unique_ptr<Storage> open_storage(const std::string& db, int max_connections);

// A page of a board at an offset, ranked: the place found from the counts of
// entries by score, so that a deep page costs what the first does.
std::vector<BoardEntry> board_page(Storage& storage, const std::string& day, int64_t offset, int limit,
                                   bool with_recordings);
// A page from a cursor (or the page above it, with before), ranked.
std::vector<BoardEntry> board_page(Storage& storage, const std::string& day, BoardCursor cursor, bool before, int limit,
                                   bool with_recordings);

// Recordings are stored compressed (zlib).
std::string compress_recording(const std::string& text);
std::optional<std::string> decompress_recording(const std::string& data);

}  // namespace board
