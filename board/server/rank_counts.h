#pragma once
// A new entry's rank without counting every entry above it: each board
// keeps how many of its entries fall in each bucket of scores, coarse
// (1,000 points) and fine (10 points), updated with every entry stored or
// removed. A rank is the sum of the coarse buckets above the entry's, of the
// fine buckets above its own within its coarse bucket, and a count of the
// entries above it within its own fine bucket: a few rows and a few index
// entries, however full the board. The board's size is the sum of its
// coarse buckets, read with the rank. Each bucket's count is split over a few
// stripes (by entry id), so that games storing at once seldom wait for one
// another's row.

#include <cstdint>

namespace board {

constexpr int64_t rank_coarse_width = 1000;
constexpr int64_t rank_fine_width = 10;
constexpr int64_t rank_stripes = 8;

}  // namespace board

#include <optional>
#include <utility>

namespace board {

// The bucket that holds place offset (0 the first) of a board, and how many
// entries stand above that bucket, from its counts in order from the
// highest bucket down: next(bucket, n) gives each count (a bucket may come
// as several, its stripes', one after the other) and false after the last;
// above counts the entries above the first bucket given. nullopt when the
// board ends before the place.
template <typename Next>
std::optional<std::pair<int64_t, int64_t>> bucket_holding(int64_t offset, int64_t above, Next next) {
    int64_t bucket = 0, n = 0, upto = above, current = -1, above_current = above;
    while (next(bucket, n)) {
        if (bucket != current) {
            current = bucket;
            above_current = upto;
        }
        upto += n;
        if (upto > offset) return std::pair{current, above_current};
    }
    return std::nullopt;
}

}  // namespace board
