#include "host/changed_box.h"

#include <algorithm>
#include <cstring>

namespace tovlak {

namespace {

uint64_t word_at(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first column from the left where the rows differ, or w.
int first_difference(const uint8_t* a, const uint8_t* b, int w) {
    int x = 0;
    while (x + 8 <= w && word_at(a + x) == word_at(b + x)) x += 8;
    while (x < w && a[x] == b[x]) ++x;
    return x;
}

// One past the last column where the rows differ, or 0.
int last_difference(const uint8_t* a, const uint8_t* b, int w) {
    int x = w;
    while (x >= 8 && word_at(a + x - 8) == word_at(b + x - 8)) x -= 8;
    while (x > 0 && a[x - 1] == b[x - 1]) --x;
    return x;
}

}  // namespace

Area changed_box(const uint8_t* now, const uint8_t* was, int w, int h) {
    int x0 = w, x1 = 0, y0 = -1, y1 = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = now + static_cast<size_t>(y) * w;
        const uint8_t* b = was + static_cast<size_t>(y) * w;
        const int left = first_difference(a, b, w);
        if (left == w) continue;
        if (y0 < 0) y0 = y;
        y1 = y + 1;
        x0 = std::min(x0, left);
        // Columns already inside the box need no look.
        if (x1 < w) x1 = std::max(x1, last_difference(a + x1, b + x1, w - x1) + x1);
    }
    if (y0 < 0) return {};
    return Area{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace tovlak
