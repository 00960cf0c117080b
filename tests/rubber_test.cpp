// The Popper pops one ordinary block; the Rubber erases its whole path;
// pop_block sprays its dots from the generator.
#include <gtest/gtest.h>

#include "action/image_drawing.h"
#include "action/pop_block.h"
#include "action/popper.h"
#include "action/rubber.h"
#include "action_fixture.h"
#include "game/constants.h"
#include "platform/video.h"

class PopperRubberTest : public ActionTest {};

TEST_F(PopperRubberTest, PopperPopsTheFirstOrdinaryBlockOnly) {
    struct Case { const char* before; const char* after; };
    const Case cases[] = {
        {"A.B", "A.."},
        {"AB", "A."},
        {"A.c", "A.c"},  // a super block stays
        {"", ""},        // an empty row: nothing
    };
    for (const Case& c : cases) {
        SetUp();
        set_row(9, c.before);
        set_row(8, "DDDD");
        set_row(10, "DDDD");
        enter_at_row(9);
        EXPECT_EQ(run_popper(), -1);
        const std::string after = c.after;
        EXPECT_EQ(row_text(9, 4), after + std::string(4 - after.size(), '.')) << c.before;
        EXPECT_EQ(row_text(8, 4), "DDDD");
        EXPECT_EQ(row_text(10, 4), "DDDD");
        TearDown();
    }
}

TEST_F(PopperRubberTest, RubberErasesEveryBlockItEntersUntilASuperBlock) {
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

TEST_F(PopperRubberTest, RubberIsRefusedUpAndDownOnlyAtTheEdgeRows) {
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

// pop_block's draws: a row offset and a column offset for each of
// (height x width) / 3 dots.
TEST_F(PopperRubberTest, PopBlockAdvancesTheGeneratorTwoStepsPerDot) {
    struct Case { int16_t adapter; int steps; };
    for (Case c : {Case{adapter_vga, 240}, Case{adapter_cga, 138}}) {
        start(c.adapter);
        set_random_state(99);
        pop_block(7, 4);
        const uint32_t after = random_state();
        set_random_state(99);
        int steps = 0;
        while (random_state() != after && steps < 1000) {
            next_random();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << "cell height " << geometry.cell_height;
    }
}

TEST_F(PopperRubberTest, PopBlockDrawsNothingOffTheRightOfTheScreen) {
    set_random_state(5);
    pop_block(7, entry_column);
    EXPECT_EQ(random_state(), 5u);
}
