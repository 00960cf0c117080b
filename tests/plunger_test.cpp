// The Plunger's insertions along a row.
#include <gtest/gtest.h>

#include <string>

#include "action/plunger.h"
#include "action_fixture.h"
#include "game/constants.h"

class PlungerTest : public ActionTest {};

TEST_F(PlungerTest, InsertsAGapBeforeEachOfTheLastThreeCellsUpToColumn17) {
    struct Case {
        const char* row;  // columns 1 to 18
        int16_t col;      // the block the Plunger meets
        const char* after;
        int insertions;   // 5 ms wait each
    };
    const Case cases[] = {
        {"GGGABC............", 6, "GGG.A.B.C.........", 3},
        {"..bA..............", 4, "..b.A.............", 1},  // stops at the super block
        {"..b...............", 3, "..b...............", 0},  // a super block met directly
        {"A...............B.", 17, "A...............B.", 0},  // column 17 is taken
        {"A.................", 1, ".A................", 1},
        {"AB................", 2, ".A.B..............", 2},
        {"AAAAAAAAAAAAAAA...", 15, "AAAAAAAAAAAAA.A.A.", 2},  // 17 filled by the second
    };
    for (const Case& c : cases) {
        clear_arena();
        set_row(10, c.row);
        const uint32_t state = random_state();
        const int32_t start = elapsed_ms();
        plunge_row(10, c.col);
        EXPECT_EQ(row_text(10, 18), c.after) << c.row;
        // delay_ms (5) an insertion, each ending at the first reading past its 5 ms.
        EXPECT_EQ(elapsed_ms() - start, c.insertions * (5 + 1)) << c.row;
        EXPECT_EQ(random_state(), state) << "no random draw";
    }
}

TEST_F(PlungerTest, CrossingAnEmptyRowLeavesARandomBlockInColumn1) {
    for (uint32_t seed : {5u, 6u, 7u}) {
        set_random_state(seed);
        const int16_t expected = static_cast<int16_t>(random_below(15) + 1);
        const uint32_t after_draw = random_state();
        clear_arena();
        set_random_state(seed);
        plunge_row(10, 0);
        EXPECT_EQ(cell(10, 1), expected);
        EXPECT_EQ(random_state(), after_draw) << "exactly one draw";
        EXPECT_EQ(row_text(10, 18), std::string(1, char_from_cell(expected)) + std::string(17, '.'));
    }
}

// Up or Down in the tick that leaves column 1 is ignored, so the block lands
// in the Plunger's own (empty) cell, never on an untested one.
TEST_F(PlungerTest, RunKeepsItsRowInTheTickThatLeavesColumn1) {
    for (int key : {key_up, key_down}) {
        SetUp();
        cell(6, 1) = 2;
        cell(8, 1) = 2;
        key_at_tick(33, key);
        enter_at_row(7);
        EXPECT_EQ(run_plunger(), key);
        EXPECT_GT(cell(7, 1), 0);
        EXPECT_EQ(cell(6, 1), 2);
        EXPECT_EQ(cell(8, 1), 2);
    }

    SetUp();
    set_row(3, "DEFABC");
    enter_at_row(3);
    run_plunger();
    EXPECT_EQ(row_text(3, 10), "DEF.A.B.C.");
}
