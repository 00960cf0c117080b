// The RayGun's shots, on small arenas.
#include <gtest/gtest.h>

#include "action/raygun.h"
#include "action/tovlak.h"
#include "action_fixture.h"
#include "game/constants.h"
#include "platform/console.h"

class RayGunTest : public ActionTest {};

TEST_F(RayGunTest, ShotPopsTheNearestOrdinaryBlockAndSparesASuperBlock) {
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

TEST_F(RayGunTest, TovlakAndRayGunNeverTakeTheAutoSlamRoll) {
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
