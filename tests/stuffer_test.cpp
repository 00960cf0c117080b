// The Stuffer's cram of a column.
#include <gtest/gtest.h>

#include <string>

#include "action/stuffer.h"
#include "action_fixture.h"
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
        // delay_ms (60) a row, each ending at the first reading past its 60 ms.
        EXPECT_EQ(elapsed_ms() - start, c.jaw_rows * (60 + 1)) << c.column << " at row " << c.row;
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

// The impact erases the Stuffer where it stood, jaws and all.
TEST_F(StufferTest, LeavesNothingOfItsImageOnTheScreen) {
    cell(6, 12) = 2;
    set_column(13, "B..............");
    enter_at_row(6);
    run_stuffer();
    EXPECT_EQ(lit_pixels(), 0);
}
