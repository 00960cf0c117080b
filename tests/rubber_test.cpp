// The Rubber erases its whole path.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "action/rubber.h"
#include "action_fixture.h"
#include "game/constants.h"

class RubberTest : public ActionTest {};

TEST_F(RubberTest, ErasesEveryBlockItEntersUntilASuperBlock) {
    // The Rubber enters at row 4 and is over column 5 in tick 28.
    struct Case {
        const char* row4;
        std::vector<std::pair<int, int>> keys;
        const char* row4_after;
        const char* row5_after;
    };
    const Case cases[] = {
        {"ABCDEFGH", {}, "........", "HHHHHHHH"},
        {"aBCDEFGH", {}, "a.......", "HHHHHHHH"},  // stops in front of the super block
        // Down into the occupied row 5 over column 5, then on along row 5.
        {"AAAAAAAA", {{28, key_down}}, "AAAAA...", ".....HHH"},
        {"AAAAAAAA", {{28, key_down}, {30, key_up}}, "...AA...", "HHH..HHH"},
    };
    for (const Case& c : cases) {
        SetUp();
        set_row(4, c.row4);
        set_row(5, "HHHHHHHH");
        for (auto [tick, key] : c.keys) key_at_tick(tick, key);
        enter_at_row(4);
        run_rubber();
        EXPECT_EQ(row_text(4, 8), c.row4_after) << c.row4 << " keys " << c.keys.size();
        EXPECT_EQ(row_text(5, 8), c.row5_after) << c.row4 << " keys " << c.keys.size();
        TearDown();
    }
}

TEST_F(RubberTest, IsRefusedUpAndDownOnlyAtTheEdgeRows) {
    // Every row holds blocks in columns 1 to 4; the key comes over column 3.
    struct Case { int16_t row; int key; int16_t row_a; const char* a; int16_t row_b; const char* b; };
    const Case cases[] = {
        {1, key_up, 1, "....", 2, "BBBB"},
        {15, key_down, 15, "....", 14, "BBBB"},
        {2, key_up, 2, "BBB.", 1, "...B"},
        {14, key_down, 14, "BBB.", 15, "...B"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int16_t r = 1; r <= field_rows; ++r) set_row(r, "BBBB");
        key_at_tick(30, c.key);
        enter_at_row(c.row);
        run_rubber();
        for (int16_t r = 1; r <= field_rows; ++r) {
            const char* expected = r == c.row_a ? c.a : r == c.row_b ? c.b : "BBBB";
            EXPECT_EQ(row_text(r, 4), expected) << "row " << r << ", entering at " << c.row;
        }
        TearDown();
    }
}
