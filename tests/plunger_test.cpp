// The Plunger's insertions along a row and the Filler's column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action/filler.h"
#include "action/image_drawing.h"
#include "action/plunger.h"
#include "action_fixture.h"
#include "host/framebuffer.h"
#include "game/constants.h"

class PlungerTest : public ActionTest {};
class FillerTest : public ActionTest {};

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
        EXPECT_EQ(elapsed_ms() - start, c.insertions * 5) << c.row;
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

// The filled column is complete: settle_columns removes it at once, scores
// it with its super blocks and closes the columns up.
TEST_F(FillerTest, CompletesAndScoresTheColumnItStopsIn) {
    struct Case {
        int16_t quota;
        int32_t points;  // at level 3
    };
    const Case cases[] = {
        {2, 500 * 3 + 2 * 150 * 3},
        {0, 1500 * 3 + 2 * 150 * 3},  // an extra column
    };
    for (const Case& c : cases) {
        SetUp();
        game.level = 3;
        game.columns_to_fill = c.quota;
        game.score = 1000;
        cell(4, 5) = 2;   // the Filler stops in front of it, in column 6
        cell(4, 6) = 0;
        cell(9, 6) = -3;  // stays a super block and earns its bonus
        cell(12, 6) = -7;
        cell(2, 6) = 5;
        cell(15, 7) = 8;  // moves into column 6 when column 6 goes
        const int32_t start = elapsed_ms();
        fill_column(5);
        EXPECT_GE(elapsed_ms() - start, 15 * 4) << "4 ms a cell";
        EXPECT_EQ(game.score, 1000 + c.points);
        EXPECT_EQ(game.columns_to_fill, c.quota - 1);
        EXPECT_EQ(cell(15, 6), 8);
        for (int r = 1; r <= 14; ++r) EXPECT_EQ(cell(r, 6), 0) << r;
        EXPECT_EQ(cell(4, 5), 2);
        EXPECT_EQ(game.rest_state, rest_moving);
    }
}

TEST_F(FillerTest, FillsColumn1AfterCrossingItsRowAndNothingFromColumn18) {
    game.level = 1;
    game.columns_to_fill = 3;
    cell(1, 2) = 4;
    enter_at_row(11);
    EXPECT_EQ(run_filler(), -1);
    EXPECT_EQ(game.columns_to_fill, 2);
    EXPECT_EQ(game.score, 500);
    EXPECT_EQ(cell(1, 1), 4) << "column 2 closed up into column 1";

    clear_arena();
    game.score = 0;
    fill_column(18);
    for (int r = 1; r <= field_rows; ++r) EXPECT_EQ(cell(r, 19), 0) << r;
    EXPECT_EQ(game.score, 0);
}
