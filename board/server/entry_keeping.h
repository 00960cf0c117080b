#pragma once
// --keep-entries N and --keep-days D: once a day the server removes, with
// their recordings, the entries that stand in no board's first N and are
// no player's best on any board they are on, but none of the daily boards
// of the last D days. An entry of a daily board is on the all-time board
// too, never higher there than on its day's board, and a player's best of
// all time is also that player's best of its day: an entry its day's board
// may lose, the all-time board may lose as well. So a day's board is
// thinned by its own order alone, once, when its tickets have all expired
// and no game can join it. The all-time board's own entries are looked at
// every day, as a new best, or new entries above one, can leave it to go.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/server/replay_keeping.h"

namespace board {

// Entries looked at, and removed, in one transaction.
constexpr int keep_batch = 1000;

// The latest day whose board may be thinned at now_ms: one of the last
// keep_days days is kept whole, and so is a day a ticket of which may still
// bring a game.
std::string last_day_to_thin(int64_t now_ms, int keep_days);

// An entry removed, and what its removal takes off the boards' counts.
struct RemovedEntry {
    int64_t id = 0;
    int32_t score = 0;
    std::string day;  // "" for the all-time board only
};

struct RankCountChange {
    std::string board;  // "" for the all-time board
    int64_t width = 0, bucket = 0, stripe = 0, by = 0;
};

// The changes to the rank counts (rank_counts.h) that removing these
// entries makes, one for each bucket, in the one order every writer takes
// the counts' rows in (the all-time board, then the days; coarse, then
// fine), so that two writers never wait for each other's rows in a ring.
std::vector<RankCountChange> rank_count_changes(const std::vector<RemovedEntry>& removed);

// A board's entry beyond its first N, in the board's order, and whether
// the rule may remove it: an entry of the all-time board alone, or of the
// day being thinned, whose player has a better entry on that board.
struct BeyondEntry {
    Rank rank;
    bool removable = false;
};

// What the rule asks of a database; day "" is the all-time board.
struct KeepingQueries {
    // The board's n-th entry, if it has that many.
    std::function<std::optional<Rank>(const std::string& day, int64_t n)> nth;
    // Up to keep_batch entries that follow `after` on the board.
    std::function<std::vector<BeyondEntry>(const std::string& day, const Rank& after)> beyond;
    // Removes these entries, with their recordings and their counts, in one
    // transaction, each only if its player still has a better entry on
    // the board; how many.
    std::function<int64_t(const std::string& day, const std::vector<int64_t>& ids)> remove;
    // The days up to last_day that were not thinned yet to keep entries.
    std::function<std::vector<std::string>(const std::string& last_day, int64_t keep)> days_to_thin;
    std::function<void(const std::string& day, int64_t keep)> mark_thinned;
    // True when the pass is to end (the server stops); may be empty.
    std::function<bool()> stopping;
};

// The rule's pass over the all-time board and the days it may thin; the
// number of entries removed (told to the operator when any).
int64_t keep_entries_pass(const KeepingQueries& q, int64_t now_ms, int64_t keep, int keep_days);

}  // namespace board
