// The RayGun's shots and the Bomber's explosion, on small arenas.
#include <gtest/gtest.h>

#include <cstring>

#include "action/bomber.h"
#include "action/image_drawing.h"
#include "action/raygun.h"
#include "action/tovlak.h"
#include "action_fixture.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "game/constants.h"

class RayGunBomberTest : public ActionTest {};

TEST_F(RayGunBomberTest, ShotPopsTheNearestOrdinaryBlockAndSparesASuperBlock) {
    struct Case { const char* before; int shot_tick; const char* after; int16_t result; int ticks; };
    // ticks: how many ticks the run took (tick 0 targets column 33).
    const Case cases[] = {
        {"A.B", 0, "A..", -1, 33},    // B popped; the gun goes on to A
        {".Ac", 0, ".Ac", -1, 31},    // the super block stays, the key still becomes -1
        {"", 0, "", key_space, 34},   // nothing hit: the key stays Space
        // The block right ahead: popped, and the gun moves into its cell
        // in the same tick and goes on to A.
        {"A...B", 28, "A....", -1, 33},
    };
    for (const Case& c : cases) {
        SetUp();
        set_row(11, c.before);
        set_row(10, "DDDDD");
        key_at_tick(c.shot_tick, key_space);
        enter_at_row(11);
        const uint64_t polls = key_waiting_calls();
        EXPECT_EQ(run_raygun(), c.result) << c.before;
        EXPECT_EQ(key_waiting_calls() - polls, static_cast<uint64_t>(c.ticks)) << c.before;
        const std::string after = c.after;
        EXPECT_EQ(row_text(11, 5), after + std::string(5 - after.size(), '.')) << c.before;
        EXPECT_EQ(row_text(10, 5), "DDDDD");
        TearDown();
    }
}

TEST_F(RayGunBomberTest, TovlakAndRayGunNeverTakeTheAutoSlamRoll) {
    for (auto run : {run_raygun, run_tovlak}) {
        SetUp();
        game.level = 12;
        for (int16_t previous : {int16_t{0}, int16_t{-1}}) {
            game.auto_slam_previous = previous;
            const uint32_t s = enter_at_row(2);
            run();
            set_random_state(s);
            random_below(15);
            const uint32_t after_row_draw = random_state();
            set_random_state(s);
            run();
            EXPECT_EQ(game.auto_slam_previous, previous);
            EXPECT_EQ(random_state(), after_row_draw) << "only the entry row is drawn";
        }
        TearDown();
    }
}

namespace {

using Cells = int16_t[arena_rows][arena_columns];

// The explosion as the generator unfolds it: the dud roll, the flashes
// (one draw each), the clearing and the throws with their chances.
void expected_explosion(int16_t r, int16_t c, Cells& a) {
    if (random_below(100) <= 10) return;
    random_below(15);
    if (c > 1) {
        a[r - 1][c - 1] = a[r][c - 1] = a[r + 1][c - 1] = 0;
        random_below(15);
    }
    a[r][c] = a[r - 1][c] = a[r + 1][c] = a[r - 1][c + 1] = a[r + 1][c + 1] = 0;
    random_below(15);
    auto throw_two = [&](int16_t row) {
        for (int16_t k = c; k <= c + 1; ++k)
            if (random_below(100) < 40 && k > 0) a[row][k] = static_cast<int16_t>(random_below(15) + 1);
    };
    if (r > 3) throw_two(static_cast<int16_t>(r - 2));
    random_below(15);
    if (r < 12) throw_two(static_cast<int16_t>(r + 2));
    random_below(15);
    for (int16_t k = static_cast<int16_t>(r - 1); k <= r + 1; ++k)
        if (random_below(100) < 40) a[k][c + 2] = static_cast<int16_t>(random_below(15) + 1);
}

}  // namespace

TEST_F(RayGunBomberTest, BomberClearsItsSquareAndThrowsBlocksInDrawOrder) {
    // (r, c): the block the Bomber meets; c = 0 is an empty row crossed.
    struct Case { int16_t r, c; };
    const Case cases[] = {{8, 5}, {4, 2}, {11, 9}, {3, 5}, {12, 5}, {1, 5},
                          {15, 5}, {8, 1}, {8, 0}, {1, 0}, {15, 0}};
    for (const Case& c : cases) {
        int duds = 0, explosions = 0;
        for (uint32_t from = 1; explosions < 12 || duds < 1;) {
            SetUp();
            for (int16_t row = static_cast<int16_t>(std::max(1, c.r - 3)); row <= std::min(15, c.r + 3); ++row)
                for (int16_t col = 1; col <= c.c + 3; ++col)
                    cell(row, col) = row == c.r && col > c.c ? 0 : static_cast<int16_t>(1 + (row + col) % 15);
            // The next state after `from` that enters at row r.
            uint32_t s = from;
            for (;; ++s) {
                set_random_state(s);
                if (random_below(15) + 1 == c.r) break;
            }
            from = s + 1;
            Cells expected;
            std::memcpy(expected, arena, sizeof expected);
            expected_explosion(c.r, c.c, expected);
            const uint32_t end_state = random_state();
            const bool exploded = std::memcmp(expected, arena, sizeof expected) != 0;
            (exploded ? explosions : duds)++;

            set_random_state(s);
            run_bomber();
            for (int16_t row = 0; row < arena_rows; ++row)
                for (int16_t col = 0; col < arena_columns; ++col)
                    ASSERT_EQ(cell(row, col), expected[row][col])
                        << "bomber at (" << c.r << ", " << c.c << "), state " << s << ": cell (" << row
                        << ", " << col << ")";
            EXPECT_EQ(random_state(), end_state);
            if (exploded) {
                // The square around the impact is empty, column c - 1 only from c = 2.
                for (int16_t dr = -1; dr <= 1; ++dr)
                    for (int16_t dc = c.c > 1 ? -1 : 0; dc <= 1; ++dc)
                        if (!(dr == 0 && dc == 1)) {
                            EXPECT_EQ(cell(c.r + dr, c.c + dc), 0);
                        }
                for (int16_t row = 0; row < arena_rows; ++row) EXPECT_EQ(cell(row, 0), 0) << "column 0 stays empty";
            }
            TearDown();
        }
    }
}
