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
