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

// One pop from a known generator state, on colour 15 around the cell: the
// pixels left at 0 are the block's erased square and lines, and one dot at
// (x0 + 1 + the column draw, y0 + 1 + the row draw) for each pair of draws,
// the row draw first.
TEST_F(PopBlockTest, EachDotLandsAtItsRowDrawThenItsColumnDraw) {
    for (int16_t adapter : {adapter_vga, adapter_cga}) {
        SCOPED_TRACE(testing::Message() << "cell height " << (adapter == adapter_vga ? 19 : 11));
        start(adapter);
        const int16_t row = 7, col = 4;
        const int w = geometry.cell_width, h = geometry.cell_height;
        const int x0 = (col - 1) * w, y0 = geometry.arena_top + (row - 1) * h;
        auto paint_around = [&] {
            set_colour(15);
            draw_rectangle(fill_solid, static_cast<int16_t>(x0 - 4), static_cast<int16_t>(y0 - 4),
                           static_cast<int16_t>(x0 + w + 4), static_cast<int16_t>(y0 + h + 4));
        };
        auto zeroed = [&] {
            Points p;
            for (int y = y0 - 4; y <= y0 + h + 4; ++y)
                for (int x = x0 - 4; x <= x0 + w + 4; ++x)
                    if (framebuffer.at(x, y) == 0) p.insert({x, y});
            return p;
        };
        paint_around();
        set_colour(0);
        draw_block(row, col);
        const Points erased = zeroed();

        paint_around();
        set_random_state(4321);
        pop_block(row, col);
        const Points popped = zeroed();

        set_random_state(4321);
        Points expected = erased;
        int dots_outside = 0;
        for (int i = 0; i < h * w / 3; ++i) {
            const int y = y0 + 1 + random_below(static_cast<int16_t>(h));
            const int x = x0 + 1 + random_below(static_cast<int16_t>(w));
            dots_outside += expected.insert({x, y}).second;
        }
        EXPECT_GT(dots_outside, 10) << "dots show beside the erased block";
        int missing = 0, stray = 0;
        for (const auto& p : expected) missing += popped.count(p) == 0;
        for (const auto& p : popped) stray += expected.count(p) == 0;
        EXPECT_TRUE(missing == 0 && stray == 0)
            << missing << " pixels of dots or block not at 0, " << stray << " pixels at 0 that no dot explains";
    }
}
