#pragma once
// --keep-replays N: an entry's recording is kept while the entry stands in
// the first N of the all-time board or of its daily board; the others are
// dropped (the entries stay).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace board {

// An entry's place in a board's order: higher scores first, then the
// earlier entry.
struct Rank {
    int32_t score = 0;
    int64_t id = 0;
};
inline bool ranks_after(const Rank& a, const Rank& b) {
    return a.score < b.score || (a.score == b.score && a.id > b.id);
}

struct KeptRecording {
    Rank rank;
    std::string day;  // "" for an entry of the all-time board only
};

// Of the recordings of entries beyond the all-time board's first N, those
// also beyond their day's first N. day_last_kept gives the N-th entry of a
// day's board (nullopt when the day has no more than N).
std::vector<int64_t> recordings_to_drop(const std::vector<KeptRecording>& beyond_all_time,
                                        const std::function<std::optional<Rank>(const std::string&)>& day_last_kept);

}  // namespace board
