// The Stamper's trail and the Flipper's inversion of a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action/flipper.h"
#include "action/image_drawing.h"
#include "action/stamper.h"
#include "action_fixture.h"
#include "game/pace.h"
#include "host/framebuffer.h"
#include "game/constants.h"

class FlipperTest : public ActionTest {};
class StamperTest : public ActionTest {};

// Rows are written from column 1; 'C' is colour 3, 'N' colour 14, 'D' the
// Stamper's colour 4, lower case a super block.
TEST_F(FlipperTest, InvertsTheRowBackToTheLeftEdgeOrFillsAnEmptyRow) {
    struct Case {
        const char* row;
        int16_t col;  // where the Flipper stops; 0 when it crossed the row
        const char* after;
        int cells_handled;  // one 4 ms wait each
    };
    const Case cases[] = {
        {"A..B", 4, ".CN.", 4},
        {".b.B", 4, ".bN.", 3},  // the walk ends at the super block
        {"..b", 3, "..b", 1},    // a super block hit directly: nothing changes
        {"AEGB", 4, "....", 4},
        {"", 0, "CNCNCNCNCNCNCNCNC.", 17},  // the fill stops after column 17
    };
    for (const Case& c : cases) {
        clear_arena();
        set_row(6, c.row);
        const int32_t start = elapsed_ms();
        flip_row(6, c.col);
        EXPECT_EQ(row_text(6, 18), (std::string(c.after) + std::string(18, '.')).substr(0, 18))
            << c.row;
        EXPECT_EQ(elapsed_ms() - start, c.cells_handled * 4) << c.row;
        EXPECT_EQ(row_text(5, 18) + row_text(7, 18), std::string(36, '.')) << c.row;
    }
}

TEST_F(FlipperTest, RunHitsTheFirstBlockOfItsRow) {
    set_row(9, "A..B......G");
    enter_at_row(9);
    EXPECT_EQ(run_flipper(), -1);
    EXPECT_EQ(row_text(9, 12), ".NC.CNCNCN..") << "from the block it hit back to column 1";

    SetUp();
    enter_at_row(9);
    run_flipper();
    EXPECT_EQ(row_text(9, 18), "CNCNCNCNCNCNCNCNC.");
}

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
