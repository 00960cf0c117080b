#include <gtest/gtest.h>

#include <vector>

#include "host/changed_box.h"

using namespace tovlak;

namespace {

struct Pixel {
    int x, y;
};

// The box changed_box finds when the pixels given differ in a w x h picture.
Area box_of(int w, int h, const std::vector<Pixel>& changed) {
    std::vector<uint8_t> was(static_cast<size_t>(w) * h, 7), now = was;
    for (const Pixel& p : changed) now[static_cast<size_t>(p.y) * w + p.x] = 9;
    return changed_box(now.data(), was.data(), w, h);
}

}  // namespace

TEST(ChangedBox, HoldsEveryDifferingPixelAndNoMore) {
    // Widths that are and are not whole words of eight pixels; differences
    // at the edges, inside a word, left and right of the box so far.
    struct Case {
        int w, h;
        std::vector<Pixel> changed;
        Area box;
    };
    const Case cases[] = {
        {640, 350, {}, {0, 0, 0, 0}},
        {640, 350, {{0, 0}}, {0, 0, 1, 1}},
        {640, 350, {{639, 349}}, {639, 349, 1, 1}},
        {640, 350, {{100, 20}, {300, 40}}, {100, 20, 201, 21}},
        {640, 350, {{300, 20}, {100, 40}, {500, 30}}, {100, 20, 401, 21}},
        {640, 350, {{9, 5}, {10, 5}, {11, 5}}, {9, 5, 3, 1}},
        {13, 3, {{12, 0}, {0, 2}}, {0, 0, 13, 3}},
        {13, 3, {{5, 1}}, {5, 1, 1, 1}},
        {7, 2, {{6, 1}}, {6, 1, 1, 1}},
        {640, 200, {{0, 0}, {639, 199}}, {0, 0, 640, 200}},
    };
    for (const Case& c : cases) {
        const Area got = box_of(c.w, c.h, c.changed);
        EXPECT_EQ(got, c.box) << c.w << "x" << c.h << " with " << c.changed.size() << " changed: got " << got.x << ","
                              << got.y << " " << got.w << "x" << got.h;
    }
}
