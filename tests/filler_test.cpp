// The Filler's column.
#include <gtest/gtest.h>

#include "action/filler.h"
#include "action_fixture.h"
#include "game/constants.h"

class FillerTest : public ActionTest {};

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
