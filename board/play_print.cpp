#include "board/play_print.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace board {

namespace {
constexpr uint64_t fnv_offset = 14695981039346656037ull, fnv_prime = 1099511628211ull;

uint64_t mixed(uint64_t h, uint16_t v) {
    h = (h ^ (v & 0xFF)) * fnv_prime;
    return (h ^ (v >> 8)) * fnv_prime;
}

// The end of a 64-bit mixer, so that near prefixes give unrelated hashes.
uint64_t finished(uint64_t h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

// The earlier series, each about 1.25 times the one before; the
// checkpoints are those of its even places.
constexpr int series_length = 2 * play_checkpoints - 1;

int64_t in_series(int place) {
    static const auto series = [] {
        std::array<int64_t, series_length> c{};
        c[0] = 4;
        for (int i = 1; i < series_length; ++i)
            c[i] = std::max<int64_t>(c[i - 1] + 1, std::llround(static_cast<double>(c[i - 1]) * 1.25));
        return c;
    }();
    return series[static_cast<size_t>(place)];
}
}  // namespace

int64_t play_checkpoint(int index) { return in_series(2 * index); }

int PlayPrint::checkpoints() const {
    int n = 0;
    while (n < play_checkpoints && play_checkpoint(n) <= pieces) ++n;
    return n;
}

PlayPrint play_print(int deal, const std::vector<RestingPlace>& rests) {
    PlayPrint p;
    p.deal = deal;
    p.pieces = static_cast<uint32_t>(std::min<size_t>(rests.size(), UINT32_MAX));
    uint64_t h = mixed(fnv_offset, static_cast<uint16_t>(deal));
    int next = 0;
    for (size_t i = 0; i < rests.size() && next < play_checkpoints; ++i) {
        const RestingPlace& r = rests[i];
        for (uint16_t v :
             {static_cast<uint16_t>(r.colour), static_cast<uint16_t>(r.row), static_cast<uint16_t>(r.col), r.shape})
            h = mixed(h, v);
        if (static_cast<int64_t>(i + 1) == play_checkpoint(next)) {
            // Mixed with its place in the earlier series; never 0, which
            // stands for no checkpoint.
            p.prefix[next] = static_cast<int64_t>(finished(h ^ static_cast<uint64_t>(2 * next)) | 1);
            ++next;
        }
    }
    return p;
}

bool same_play_at(int index, int64_t pieces_a, int64_t pieces_b) {
    const int64_t shorter = std::min(pieces_a, pieces_b);
    if (play_checkpoint(index) > shorter) return false;
    // The longest the shared prefix may be: up to the next checkpoint, which
    // the two do not share, or the shorter game's end.
    const int64_t longest = index + 1 < play_checkpoints ? std::min(play_checkpoint(index + 1) - 1, shorter) : shorter;
    return 2 * longest > shorter;
}

bool same_play(const PlayPrint& a, const PlayPrint& b) {
    const int shared = std::min(a.checkpoints(), b.checkpoints());
    for (int i = shared; i-- > 0;)
        if (a.prefix[i] == b.prefix[i]) return same_play_at(i, a.pieces, b.pieces);
    return false;
}

}  // namespace board
