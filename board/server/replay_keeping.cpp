/*
 * Picks the recordings to delete by comparing each entry past the all-time cut with the last kept
 * place of its own day, which is looked up once per distinct day.
 */
#include "board/server/replay_keeping.h"

#include <map>

namespace board {

std::vector<int64_t> recordings_to_drop(const std::vector<KeptRecording>& beyond_all_time,
                                        const std::function<std::optional<Rank>(const std::string&)>& day_last_kept) {
    std::map<std::string, std::optional<Rank>> last_of_day;
    std::vector<int64_t> drop;
    for (const KeptRecording& r : beyond_all_time) {
        if (!r.day.empty()) {
            auto it = last_of_day.find(r.day);
            if (it == last_of_day.end()) it = last_of_day.emplace(r.day, day_last_kept(r.day)).first;
            // Without a last kept place the day's board is short enough to keep every recording.
            if (!it->second || !ranks_after(r.rank, *it->second)) continue;
        }
        drop.push_back(r.rank.id);
    }
    return drop;
}

}  // namespace board
