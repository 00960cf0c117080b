/*
 * Thins the boards: keep_entries_pass walks the all-time board and then each day that days_to_thin
 * returns, going past the first N entries in batches and removing the ones marked removable. The
 * database is reached only through KeepingQueries, so the rule itself holds no state between
 * passes. rank_count_changes turns removed entries into count decrements and is not called by the
 * pass itself.
 */
#include "board/server/entry_keeping.h"

#include <map>
#include <tuple>

#include "board/server/dates.h"
#include "board/server/limits.h"
#include "board/server/operator_notes.h"
#include "board/server/rank_counts.h"

namespace board {

namespace {
constexpr int64_t day_ms = 24 * 3600 * 1000;
// A game verified and stored a little after its ticket's end.
constexpr int64_t late_game_margin_ms = 3600 * 1000;
}  // namespace

std::string last_day_to_thin(int64_t now_ms, int keep_days) {
    // A day's last ticket expires a lifetime after the day ends.
    const std::string settled =
        day_of(now_ms - ticket_lifetime_ms - ticket_clock_skew_ms - late_game_margin_ms - day_ms);
    const std::string before_kept = day_of(now_ms - int64_t{keep_days} * day_ms);
    // Comparing the strings compares the dates, as both are YYYY-MM-DD. With keep_days 30 on
    // 2024-05-31, before_kept is 2024-05-01, which leaves the 30 days from 2024-05-02 on whole.
    return std::min(settled, before_kept);
}

std::vector<RankCountChange> rank_count_changes(const std::vector<RemovedEntry>& removed) {
    // Ordered by board ("" first), coarse width before fine, bucket, stripe.
    std::map<std::tuple<std::string, int64_t, int64_t, int64_t>, int64_t> counts;
    auto take = [&](const std::string& board, const RemovedEntry& e) {
        // The width is negated in the key so that the map's ascending order puts the coarse width
        // first; it is turned back below. Two entries in the same bucket and stripe become one
        // change of -2.
        for (const int64_t width : {rank_coarse_width, rank_fine_width})
            --counts[{board, -width, e.score / width, e.id % rank_stripes}];
    };
    for (const RemovedEntry& e : removed) {
        take("", e);
        if (!e.day.empty()) take(e.day, e);
    }
    std::vector<RankCountChange> changes;
    for (const auto& [key, by] : counts)
        changes.push_back({std::get<0>(key), -std::get<1>(key), std::get<2>(key), std::get<3>(key), by});
    return changes;
}

namespace {
int64_t thin_board(const KeepingQueries& q, const std::string& day, int64_t keep) {
    const std::optional<Rank> last_kept = q.nth(day, keep);
    if (!last_kept) return 0;
    int64_t removed = 0;
    // Pages continue from a rank, not an offset, so removals do not shift what comes next. The
    // cursor also moves past entries that are not removable, or the same page would come back
    // forever.
    for (Rank after = *last_kept;;) {
        if (q.stopping && q.stopping()) return removed;
        const std::vector<BeyondEntry> page = q.beyond(day, after);
        if (page.empty()) return removed;
        std::vector<int64_t> ids;
        for (const BeyondEntry& e : page)
            if (e.removable) ids.push_back(e.rank.id);
        if (!ids.empty()) removed += q.remove(day, ids);
        after = page.back().rank;
    }
}
}  // namespace

int64_t keep_entries_pass(const KeepingQueries& q, int64_t now_ms, int64_t keep, int keep_days) {
    if (keep <= 0) return 0;
    int64_t removed = thin_board(q, "", keep);
    int days = 0;
    for (const std::string& day : q.days_to_thin(last_day_to_thin(now_ms, keep_days), keep)) {
        removed += thin_board(q, day, keep);
        // Checked before marking, as thin_board may have returned early: a day left half done
        // stays unmarked, to be thinned by a later pass.
        if (q.stopping && q.stopping()) break;
        q.mark_thinned(day, keep);
        ++days;
    }
    if (removed > 0)
        tell_operator("entries_kept", "removed " + std::to_string(removed) +
                                          " entries and their recordings that are in no board's first " +
                                          std::to_string(keep) + " and no player's best (" + std::to_string(days) +
                                          " daily boards thinned)");
    return removed;
}

}  // namespace board
