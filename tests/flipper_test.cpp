// The Flipper's inversion of a row.
#include <gtest/gtest.h>

#include <string>

#include "action/flipper.h"
#include "action_fixture.h"
#include "game/constants.h"

class FlipperTest : public ActionTest {};

// Rows are written from column 1; 'C' is colour 3, 'N' colour 14, lower
// case a super block.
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
        // delay_ms (4) a cell, each ending at the first reading past its 4 ms.
        EXPECT_EQ(elapsed_ms() - start, c.cells_handled * (4 + 1)) << c.row;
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
