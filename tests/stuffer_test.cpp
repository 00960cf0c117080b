// The Stuffer's cram of a column and the Shooter's pump or pop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "action/image_drawing.h"
#include "action/pop_block.h"
#include "action/shooter.h"
#include "action/stuffer.h"
#include "action_fixture.h"
#include "host/framebuffer.h"
#include "game/constants.h"

class StufferTest : public ActionTest {
protected:
    // Column k from row 1 down, in the row notation of the fixture.
    static void set_column(int16_t k, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            cell(static_cast<int>(i) + 1, k) = cell_from_char(text[i]);
    }
    static std::string column_text(int16_t k) {
        std::string s;
        for (int r = 1; r <= field_rows; ++r) s += char_from_cell(cell(r, k));
        return s;
    }
};
class ShooterTest : public ActionTest {};

TEST_F(StufferTest, CramsTheRunsNextToItsRowAgainstTheNextBlocks) {
    struct Case {
        const char* column;  // rows 1 to 15
        int16_t row;         // the Stuffer's row, empty in the column
        const char* after;
        int jaw_rows;        // rows the two jaws travel, 60 ms each
    };
    const Case cases[] = {
        {"A..BC.....DE...", 8, "ABC..........DE", 3 + 3},
        {"...............", 8, "...............", 8 + 8},
        {"...BC..........", 8, "BC.............", 3 + 8},   // up to the top
        {"A.B..C.........", 8, "A.BC...........", 2 + 8},   // only the nearest run moves
        {"b..C...........", 8, "bC.............", 4 + 8},   // against a super block
        {".....D.........", 8, "D..............", 2 + 8},
        {"BC.............", 8, "BC.............", 6 + 8},   // the run reaches row 1
        {"bC.............", 8, "bC.............", 6 + 8},   // capped by a super block
        {"..b............", 8, "..b............", 5 + 8},   // the block met is a super block
        {"..........DEf..", 3, "..........DEf..", 3 + 8},   // capped below by a super block
        {"...........DEFG", 8, "...........DEFG", 8 + 4},   // the run reaches row 15
        {"..A....B.C..D..", 1, "......AB.C..D..", 1 + 2},
        {"B.............A", 14, "B.............A", 13 + 1},
    };
    for (const Case& c : cases) {
        clear_arena();
        set_column(5, c.column);
        const int32_t start = elapsed_ms();
        cram_column(c.row, 5);
        EXPECT_EQ(column_text(5), c.after) << c.column << " at row " << c.row;
        EXPECT_EQ(elapsed_ms() - start, c.jaw_rows * 60) << c.column << " at row " << c.row;
    }
}

TEST_F(StufferTest, RunCramsTheColumnInWhichItStops) {
    // A block at column 10 of row 8: the Stuffer stands in column 11.
    cell(8, 10) = 3;
    set_column(11, "A...B..........");
    set_column(12, "A...B..........");
    enter_at_row(8);
    EXPECT_EQ(run_stuffer(), -1);
    EXPECT_EQ(column_text(11), "AB.............");
    EXPECT_EQ(column_text(12), "A...B..........") << "the column it passed is untouched";
    EXPECT_EQ(cell(8, 10), 3);

    // Across an empty row: column 1.
    SetUp();
    set_column(1, "..............D");
    set_column(2, ".A.............");
    enter_at_row(8);
    run_stuffer();
    EXPECT_EQ(column_text(1), "..............D") << "a run at the bottom stays";
    EXPECT_EQ(column_text(2), ".A.............");
    set_column(1, "..A.....B......");
    enter_at_row(5);
    run_stuffer();
    EXPECT_EQ(column_text(1), "A.............B");
}

// Steering in the tick that leaves column 1 would cram around a cell that
// was never tested; the Stuffer keeps its row there, so a block next to it
// is moved, never copied.
TEST_F(StufferTest, KeepsItsRowInTheTickThatLeavesColumn1) {
    struct Case {
        int key;
        const char* column;
        const char* after;
    };
    const Case cases[] = {
        {key_up, "..C...A........", "..CA..........."},
        {key_down, "........A...C..", "...........AC.."},
    };
    for (const Case& c : cases) {
        SetUp();
        set_column(1, c.column);
        key_at_tick(33, c.key);  // tick 33 tries column 0
        enter_at_row(8);
        EXPECT_EQ(run_stuffer(), c.key);
        EXPECT_EQ(column_text(1), c.after) << c.column;
    }

    // One tick earlier the same key still steers it.
    SetUp();
    set_column(1, "..C............");
    key_at_tick(32, key_up);
    enter_at_row(8);
    run_stuffer();
    EXPECT_EQ(column_text(1), "C..............") << "crammed around row 7";
}

TEST_F(ShooterTest, PumpsAnOrdinaryBlockAndPopsASuperBlock) {
    struct Case {
        int16_t before;
        int16_t col;
        int16_t after;
        int random_steps;
    };
    const Case cases[] = {
        {6, 5, -6, 0},
        {15, 5, -15, 0},
        {-6, 5, 0, 240},  // pop_block: 120 dots of two draws in a 19 x 19 cell
        {0, 0, 0, 0},     // crossed the row
    };
    for (const Case& c : cases) {
        clear_arena();
        cell(3, 5) = c.before;
        set_random_state(77);
        for (int i = 0; i < c.random_steps; ++i) next_random();
        const uint32_t expected_state = random_state();
        set_random_state(77);
        shoot_cell(3, c.col);
        EXPECT_EQ(cell(3, 5), c.after) << c.before;
        EXPECT_EQ(random_state(), expected_state) << c.before;
        EXPECT_EQ(cell(3, 4) | cell(3, 6) | cell(2, 5) | cell(4, 5), 0);
    }
}

namespace {
// Notes the background colour at every drawing operation.
class BackgroundWatch : public tovlak::HeadlessHost {
public:
    std::vector<uint32_t> seen;
    void charge_drawing(int pixels) override {
        seen.push_back(framebuffer.background);
        HeadlessHost::charge_drawing(pixels);
    }
};
}  // namespace

TEST_F(ShooterTest, PopFlashesTheBackgroundInTheBlocksColour) {
    BackgroundWatch watch;
    tovlak::set_host(&watch);
    start_clock();
    cell(3, 5) = -6;
    shoot_cell(3, 5);
    ASSERT_FALSE(watch.seen.empty());
    for (uint32_t bg : watch.seen) EXPECT_EQ(bg, palette_table[6]);
    EXPECT_EQ(framebuffer.background, palette_table[0]) << "restored";

    watch.seen.clear();
    cell(3, 5) = 6;
    shoot_cell(3, 5);
    ASSERT_FALSE(watch.seen.empty());
    for (uint32_t bg : watch.seen) EXPECT_EQ(bg, palette_table[0]) << "no flash for a pump";
    tovlak::set_host(&host());
}

TEST_F(ShooterTest, RunActsOnTheFirstCellItMeets) {
    set_row(12, "..F.K");
    enter_at_row(12);
    EXPECT_EQ(run_shooter(), -1);
    EXPECT_EQ(row_text(12, 6), "..F.k.");
    enter_at_row(12);
    run_shooter();
    EXPECT_EQ(row_text(12, 6), "..F...");
    enter_at_row(12);
    run_shooter();
    EXPECT_EQ(row_text(12, 6), "..f...");
}

// The impact erases the Stuffer where it stood, jaws and all.
TEST_F(StufferTest, LeavesNothingOfItsImageOnTheScreen) {
    cell(6, 12) = 2;
    set_column(13, "B..............");
    enter_at_row(6);
    run_stuffer();
    EXPECT_EQ(lit_pixels(), 0);
}
