// The Stamper's trail.
#include <gtest/gtest.h>

#include <string>

#include "action/stamper.h"
#include "action_fixture.h"
#include "game/constants.h"
#include "game/pace.h"

class StamperTest : public ActionTest {};

// Rows are written from column 1; 'D' is the Stamper's colour 4, lower case
// a super block.

TEST_F(StamperTest, StampsEveryCellItLeavesLeftOfTheOverflowZone) {
    struct Case {
        const char* row;
        const char* after;
    };
    const Case cases[] = {
        {".........A", ".........ADDDDDDD...."},
        {"................A", "................A...."},  // it leaves column 18: no stamp
        {"", "DDDDDDDDDDDDDDDDD...."},                      // crosses the row, stamps 17 to 1
        {".....b", ".....bDDDDDDDDDDD....."},               // a super block stops it too
    };
    for (const Case& c : cases) {
        SetUp();
        set_row(4, c.row);
        enter_at_row(4);
        EXPECT_EQ(run_stamper(), -1);
        const std::string after = c.after;
        EXPECT_EQ(row_text(4, static_cast<int>(after.size())), after) << c.row;
        EXPECT_EQ(row_text(3, 33) + row_text(5, 33), std::string(66, '.')) << c.row;
    }
}

TEST_F(StamperTest, TrailFollowsTheStampersPath) {
    // Up in the tick that enters column 13, Down in the one that enters 6.
    key_at_tick(33 - 13, key_up);
    key_at_tick(33 - 6, key_down);
    enter_at_row(8);
    EXPECT_EQ(run_stamper(), key_down);
    EXPECT_EQ(row_text(7, 20), "......DDDDDDD.......");
    EXPECT_EQ(row_text(8, 20), "DDDDDD.......DDDD...");
}

TEST_F(StamperTest, WaitsInItsImpactTickToo) {
    game.level = 1;
    cell(2, 33) = 5;
    enter_at_row(2);
    const int32_t start = elapsed_ms();
    run_stamper();
    EXPECT_GE(elapsed_ms() - start, pace_for_level(1));
    EXPECT_EQ(cell(2, entry_column), 0) << "the entry column is never stamped";
}
