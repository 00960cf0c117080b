// The Shooter's pump or pop.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "action/shooter.h"
#include "action_fixture.h"
#include "host/framebuffer.h"

// Puts single cells or a short row into the arena, lets the shooter act and compares what is left.
// A positive cell is an ordinary block, a negative one a super block. Random state and background
// colour tell the two actions apart: a pop draws random numbers and flashes, a pump does neither.
class ShooterTest : public ActionTest {};

namespace {
// Notes the background colour at every drawing operation.
class BackgroundWatch : public tovlak::HeadlessHost {
public:
    std::vector<uint32_t> seen;
    void charge_drawing(int pixels) override {
        // Noted at the moment of drawing, because the flash is already undone when shoot_cell
        // returns.
        seen.push_back(framebuffer.background);
        HeadlessHost::charge_drawing(pixels);
    }
};
}  // namespace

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
        // Replays the expected draws from seed 77 to learn the end state, then reseeds so
        // shoot_cell starts from the same point.
        for (int i = 0; i < c.random_steps; ++i) next_random();
        const uint32_t expected_state = random_state();
        set_random_state(77);
        shoot_cell(3, c.col);
        EXPECT_EQ(cell(3, 5), c.after) << c.before;
        EXPECT_EQ(random_state(), expected_state) << c.before;
        EXPECT_EQ(cell(3, 4) | cell(3, 6) | cell(2, 5) | cell(4, 5), 0);
    }
}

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

// The shooter comes from the right: the first run pumps K in column 5 to k, the second pops k, and
// only the third reaches F in column 3.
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
