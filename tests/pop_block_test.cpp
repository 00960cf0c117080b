// pop_block sprays its dots from the generator.
#include <gtest/gtest.h>

#include "action/pop_block.h"
#include "action_fixture.h"
#include "game/constants.h"
#include "platform/video.h"

class PopBlockTest : public ActionTest {};

// pop_block's draws: a row offset and a column offset for each of
// (height x width) / 3 dots.
TEST_F(PopBlockTest, AdvancesTheGeneratorTwoStepsPerDot) {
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

TEST_F(PopBlockTest, DrawsNothingOffTheRightOfTheScreen) {
    set_random_state(5);
    pop_block(7, entry_column);
    EXPECT_EQ(random_state(), 5u);
}
