// The Bomber's explosion, on small arenas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "action/bomber.h"
#include "action_fixture.h"
#include "game/constants.h"

class BomberTest : public ActionTest {};

namespace {

// The cells a Bomber meeting the block at (r, c) acts on: those it clears,
// and those it may throw a block into. Column c - 1 is cleared only from
// c = 2; the rows two away take throws only inside rows 2 to 14.
struct Footprint {
    std::vector<std::pair<int, int>> cleared, thrown;
};
Footprint footprint(int r, int c) {
    Footprint f;
    for (int dr = -1; dr <= 1; ++dr) {
        if (c > 1) f.cleared.push_back({r + dr, c - 1});
        f.cleared.push_back({r + dr, c});
        if (dr != 0) f.cleared.push_back({r + dr, c + 1});
        f.thrown.push_back({r + dr, c + 2});
    }
    for (int k = c; k <= c + 1; ++k) {
        if (r > 3) f.thrown.push_back({r - 2, k});
        if (r < 12) f.thrown.push_back({r + 2, k});
    }
    return f;
}

bool holds(const std::vector<std::pair<int, int>>& cells, int r, int c) {
    return std::find(cells.begin(), cells.end(), std::pair<int, int>{r, c}) != cells.end();
}

}  // namespace

// Around the block it meets the Bomber clears its square and throws
// ordinary blocks into the cells two rows away and the column beyond, each
// with chance 40 in 100; one Bomber in about nine is a dud that changes
// nothing. Nothing else of the arena changes.
TEST_F(BomberTest, BomberClearsItsSquareAndThrowsBlocksAroundIt) {
    // (r, c): the block the Bomber meets; c = 0 is an empty row crossed.
    struct Case { int16_t r, c; };
    const Case cases[] = {{8, 5}, {4, 2}, {11, 9}, {3, 5}, {12, 5}, {1, 5},
                          {15, 5}, {8, 1}, {8, 0}, {1, 0}, {15, 0}};
    constexpr int runs = 200;
    int total = 0, duds = 0, throw_chances = 0, throws = 0;
    uint32_t state = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("bomber at (" + std::to_string(c.r) + ", " + std::to_string(c.c) + ")");
        const Footprint f = footprint(c.r, c.c);
        for (int run = 0; run < runs; ++run) {
            SetUp();
            // Blocks in the rows around (too few to complete a column), but
            // none in the cells that take throws and none in the Bomber's
            // row right of the block it meets.
            for (int16_t row = static_cast<int16_t>(std::max(1, c.r - 3)); row <= std::min<int>(field_rows, c.r + 3); ++row)
                for (int16_t col = 1; col <= c.c + 4; ++col)
                    if (!holds(f.thrown, row, col) && !(row == c.r && col > c.c))
                        cell(row, col) = static_cast<int16_t>(1 + (row + col) % 15);
            int16_t before[arena_rows][arena_columns];
            std::memcpy(before, arena, sizeof before);
            // A fresh state that enters at row r.
            for (;; state = state * 1103515245u + 12345u) {
                set_random_state(state);
                if (random_below(field_rows) + 1 == c.r) break;
            }
            set_random_state(state);
            state = state * 1103515245u + 12345u;
            run_bomber();

            const bool dud = std::memcmp(before, arena, sizeof before) == 0;
            ++total;
            duds += dud;
            for (int16_t row = 0; row < arena_rows; ++row)
                for (int16_t col = 0; col < arena_columns; ++col) {
                    const int16_t v = cell(row, col);
                    if (!dud && holds(f.cleared, row, col)) {
                        ASSERT_EQ(v, 0) << "cleared cell (" << row << ", " << col << ")";
                    } else if (!dud && holds(f.thrown, row, col) && col > 0) {
                        ASSERT_TRUE(v >= 0 && v <= 15) << "thrown cell (" << row << ", " << col << ") holds " << v;
                        ++throw_chances;
                        throws += v != 0;
                    } else {
                        ASSERT_EQ(v, before[row][col]) << "cell (" << row << ", " << col << ") changed";
                    }
                }
            TearDown();
        }
    }
    EXPECT_NEAR(duds, total * 11 / 100, 5 * std::sqrt(total * 0.11 * 0.89)) << "of " << total;
    EXPECT_NEAR(throws, throw_chances * 40 / 100, 5 * std::sqrt(throw_chances * 0.4 * 0.6)) << "of " << throw_chances;
}

// The dud roll's boundary, with the generator set so that the roll's draw
// is known: a draw of 10 or less is a dud that changes nothing and draws
// nothing more; from 11 the Bomber explodes.
TEST_F(BomberTest, ADrawOfTenIsADudAndElevenExplodes) {
    struct Case { int16_t draw; bool dud; };
    for (Case c : {Case{0, true}, Case{10, true}, Case{11, false}, Case{99, false}}) {
        SCOPED_TRACE(testing::Message() << "dud roll " << c.draw);
        SetUp();
        set_row(8, "AAAAA");  // the Bomber meets (8, 5)
        const uint32_t at_impact = state_where([&] { return random_below(100) == c.draw; });
        random_below(100);
        const uint32_t after_roll = random_state();
        // Every tick's poll sets the generator: the impact's roll is the
        // first draw after the last one.
        host().before_key_waiting = [&](uint64_t) { set_random_state(at_impact); };
        enter_at_row(8);
        int16_t before[arena_rows][arena_columns];
        std::memcpy(before, arena, sizeof before);
        run_bomber();
        const bool unchanged = std::memcmp(before, arena, sizeof before) == 0;
        EXPECT_EQ(unchanged, c.dud);
        EXPECT_EQ(random_state() == after_roll, c.dud) << "a dud draws nothing after its roll";
        if (!c.dud) {
            EXPECT_EQ(cell(8, 5), 0) << "the block it met is gone";
        }
        TearDown();
    }
}
