/*
 * Sets up arena cells and game fields by hand, runs settle_columns() and reads back what it
 * changed. A column counts as complete when all 15 rows are non-zero; it is then emptied, scored
 * against the quota, and the columns to its right move one place left. The tests pin down the
 * points, the limits of that movement, the overflow test that follows it, the high score and the
 * picture. Cells and pixels are separate state, so a test that looks at the picture has to draw
 * its blocks first.
 */
#include <string>

#include "game/columns.h"
#include "game/constants.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"

namespace {
class SettleTest : public HeadlessTest {
protected:
    // Fills column c in all 15 rows with colour v (super blocks where listed).
    static void fill_column(int c, int16_t v, std::initializer_list<int> super_rows = {}) {
        // The sign marks a super block and the magnitude keeps the colour, so a super block still
        // counts as filled in blocks_in_column().
        for (int r = 1; r <= field_rows; ++r) cell(r, c) = v;
        for (int r : super_rows) cell(r, c) = static_cast<int16_t>(-v);
    }
    static int blocks_in_column(int c) {
        int n = 0;
        for (int r = 1; r <= field_rows; ++r) n += cell(r, c) != 0;
        return n;
    }
};
}  // namespace

TEST_F(SettleTest, CompletedColumnsScoreByLevelQuotaAndSuperBlocks) {
    struct Case {
        const char* what;
        int16_t level, quota;
        std::vector<int> columns;
        int super_blocks;
        int32_t points;
        int16_t quota_after;
    };
    // The quota is used up from the left. With level 2, quota 1 and columns 3 and 9, column 3
    // earns 500 * 2, column 9 is extra and earns 1500 * 2, and the quota ends at -1, not 1 - 2 =
    // -1 by plain counting alone but also the value a quota of 0 ends at after one extra column.
    const std::vector<Case> cases = {
        {"nothing complete", 3, 2, {}, 0, 0, 2},
        {"inside the quota, three super blocks", 5, 4, {4}, 3, 500 * 5 + 3 * 150 * 5, 3},
        {"two columns, quota used from the left", 2, 1, {3, 9}, 0, 500 * 2 + 1500 * 2, -1},
        {"extra column", 3, 0, {7}, 0, 1500 * 3, -1},
        {"extra column at level 40", 40, 0, {7}, 0, 1500 * 40, -1},
        {"column within the quota at level 40", 40, 5, {7}, 0, 500 * 40, 4},
        {"column 22 can be completed", 1, 3, {22}, 0, 500, 2},
    };
    for (const Case& c : cases) {
        clear_arena();
        game.level = c.level;
        game.columns_to_fill = c.quota;
        // A start other than 0 shows that points are added to the score, not assigned.
        game.score = 100;
        game.rest_state = rest_landed;
        for (int col : c.columns) fill_column(col, 4);
        // Three super blocks go to rows 2, 5 and 8. With none the loop body never runs, so
        // columns[0] is not touched for the case whose list is empty.
        for (int i = 0; i < c.super_blocks; ++i) cell(2 + 3 * i, c.columns[0]) = -4;
        settle_columns();
        EXPECT_EQ(game.score, 100 + c.points) << c.what;
        EXPECT_EQ(game.columns_to_fill, c.quota_after) << c.what;
        for (int col : c.columns) EXPECT_EQ(blocks_in_column(col), 0) << c.what;
        EXPECT_EQ(game.rest_state, rest_landed) << c.what;
    }
}

TEST_F(SettleTest, FourteenBlocksAndAGapIsNotComplete) {
    fill_column(5, 3);
    cell(9, 5) = 0;
    game.level = 4;
    game.columns_to_fill = 3;
    settle_columns();
    EXPECT_EQ(blocks_in_column(5), 14);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.columns_to_fill, 3);
}

TEST_F(SettleTest, ColumnsToTheRightCloseUp) {
    // Columns 6 to 24 carry their own number in row 1; 5 and 6 are complete.
    for (int c = 6; c <= 24; ++c) cell(1, c) = static_cast<int16_t>(c % 15 + 1);
    fill_column(5, 2);
    fill_column(6, 3);
    cell(4, 7) = 9;
    cell(4, 25) = 11;
    game.level = 1;
    game.columns_to_fill = 5;
    settle_columns();
    EXPECT_EQ(game.columns_to_fill, 3);
    // Two columns vanished, so column c shows what stood in c + 2: column 5 has 7 % 15 + 1 = 8.
    // Column 24 is copied left but not cleared, which is why 22, 23 and 24 all end with 10.
    for (int c = 5; c <= 22; ++c) EXPECT_EQ(cell(1, c), (c + 2) % 15 + 1) << "column " << c;
    EXPECT_EQ(cell(4, 5), 9) << "column 7 now stands in column 5";
    EXPECT_EQ(cell(1, 24), 24 % 15 + 1) << "column 24 keeps its contents";
    EXPECT_EQ(cell(1, 23), 24 % 15 + 1);
    EXPECT_EQ(cell(4, 25), 11) << "columns beyond 24 do not move";
    EXPECT_EQ(blocks_in_column(4), 0);
}

TEST_F(SettleTest, OverflowIsTestedAfterTheCloseUp) {
    struct Case { const char* what; int column; bool complete_20; int16_t rest; };
    // The zone that overflows runs from column 18 to 23; 17 and 24 are the neighbours just outside
    // it. Column 0 means that no single block is placed.
    const Case cases[] = {
        {"block in column 17", 17, false, rest_landed},
        {"block in column 18", 18, false, rest_overflow},
        {"block in column 23", 23, false, rest_overflow},
        {"block in column 24", 24, false, rest_landed},
        {"column 20 completed, nothing else in the zone", 0, true, rest_landed},
        {"block in column 19", 19, false, rest_overflow},
    };
    for (const Case& c : cases) {
        clear_arena();
        game.rest_state = rest_landed;
        game.level = 1;
        game.columns_to_fill = 3;
        if (c.column) cell(8, c.column) = 6;
        if (c.complete_20) fill_column(20, 6);
        settle_columns();
        EXPECT_EQ(game.rest_state, c.rest) << c.what;
    }
    // A block in column 18 that the close-up moves to column 17 does not count.
    clear_arena();
    game.rest_state = rest_landed;
    fill_column(17, 6);
    cell(8, 18) = 6;
    settle_columns();
    EXPECT_EQ(game.rest_state, rest_landed);
    EXPECT_EQ(cell(8, 17), 6);
}

TEST_F(SettleTest, HighScoreFollowsTheScore) {
    game.score = 900;
    // No column is filled here, so the high score has to be updated even when nothing completes.
    game.high_score = 1000;
    settle_columns();
    EXPECT_EQ(game.high_score, 1000);
    game.score = 1001;
    settle_columns();
    EXPECT_EQ(game.high_score, 1001);
}

TEST_F(SettleTest, DrainedColumnIsDrawnEmptyAndTheArenaRedrawn) {
    fill_column(3, 9);
    cell(5, 4) = 2;
    for (int16_t r = 1; r <= field_rows; ++r) {
        set_colour(9);
        draw_block(r, 3);
    }
    set_colour(2);
    draw_block(5, 4);
    game.level = 1;
    game.columns_to_fill = 3;
    settle_columns();
    auto middle = [](int r, int c) {
        // Samples a point 5 pixels right of and below the cell's top left corner. Rows and columns
        // count from 1, hence the - 1.
        return framebuffer.at((c - 1) * geometry.cell_width + 5, geometry.arena_top + (r - 1) * geometry.cell_height + 5);
    };
    for (int r = 1; r <= field_rows; ++r) EXPECT_EQ(middle(r, 4), 0) << "row " << r;
    EXPECT_EQ(middle(5, 3), 2) << "the block of column 4 is drawn where it now stands";
}
