/*
 * Checks which pixels the block drawing functions light, cell by cell, in the tall 19-row cells of
 * VGA and EGA and the short 11-row cells of CGA. The expected shape is built once relative to a
 * cell's corner, moved to the cell under test and compared with the pixels found in the
 * framebuffer. Colours are read separately at chosen points, because the shape says only where
 * something was drawn. An adapter has to be started before the colour is set, as the two-colour
 * mode limits it.
 */
#include <set>
#include <utility>

#include "game/constants.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "screen_pixels.h"

namespace {

// What a block leaves in a cell of the given height, relative to its corner.
Points block_shape(int h) {
    // The square fills rows 1 to h - 4 and the shadow's lower edge lies on row h - 2: rows 15 and
    // 17 for h = 19, rows 7 and 9 for h = 11. The width does not depend on h.
    Points p;
    for (int y = 1; y <= h - 4; ++y)
        for (int x = 1; x <= 15; ++x) p.insert({x, y});
    for (int y = 3; y <= h - 2; ++y) p.insert({17, y});
    for (int x = 3; x <= 17; ++x) p.insert({x, h - 2});
    return p;
}

Points shifted(const Points& p, int dx, int dy) {
    Points q;
    for (auto [x, y] : p) q.insert({x + dx, y + dy});
    return q;
}

class ArenaDrawingTest : public HeadlessTest {
protected:
    void draw_in(int16_t adapter, int16_t colour, int16_t r, int16_t c) {
        start(adapter);
        set_colour(colour);
        draw_block(r, c);
    }
};

TEST_F(ArenaDrawingTest, BlockIsASquareWithAShadowInBothGeometries) {
    struct Case { int16_t adapter; int h, top; int16_t r, c; };
    const Case cases[] = {{adapter_vga, 19, 30, 1, 1}, {adapter_vga, 19, 30, 15, 22},
                          {adapter_ega, 19, 30, 7, 33}, {adapter_cga, 11, 16, 1, 1},
                          {adapter_cga, 11, 16, 15, 33}};
    for (const auto& k : cases) {
        draw_in(k.adapter, 5, k.r, k.c);
        // Cells count from 1. VGA row 15, column 22 gives x0 = 21 * 19 = 399 and y0 = 30 + 14 * 19
        // = 296.
        const int x0 = (k.c - 1) * 19, y0 = k.top + (k.r - 1) * k.h;
        EXPECT_EQ(lit_points(), shifted(block_shape(k.h), x0, y0)) << "row " << k.r << " column " << k.c;
        EXPECT_EQ(framebuffer.at(x0 + 1, y0 + 1), framebuffer.colours == 16 ? 5 : 1);
    }
}

TEST_F(ArenaDrawingTest, SpelledOutPixelsOfATallCell) {
    draw_in(adapter_vga, 9, 2, 3);  // x0 = 38, y0 = 49
    const int x0 = 38, y0 = 49;
    const std::pair<int, int> drawn[] = {{1, 1}, {15, 15}, {17, 3}, {17, 17}, {3, 17}};
    // Column 16 and row 16 are the gap between square and shadow, and the shadow starts at 3, so
    // (17, 2) and (2, 17) stay clear.
    const std::pair<int, int> clear[] = {{16, 5}, {5, 16}, {16, 16}, {0, 5}, {18, 5}, {5, 0},
                                         {5, 18}, {17, 2}, {2, 17}, {18, 18}};
    for (auto [x, y] : drawn) EXPECT_EQ(framebuffer.at(x0 + x, y0 + y), 9) << x << "," << y;
    for (auto [x, y] : clear) EXPECT_EQ(framebuffer.at(x0 + x, y0 + y), 0) << x << "," << y;
}

TEST_F(ArenaDrawingTest, CellsOutsideTheFieldAreNotDrawn) {
    struct Case { int16_t r, c; bool drawn; };
    const Case cases[] = {{0, 5, false}, {16, 5, false}, {-1, 5, false}, {5, 0, false},
                          {5, -3, false}, {5, 33, true}, {5, 34, false}, {5, 38, false},
                          {1, 1, true}, {15, 1, true}};
    for (const auto& k : cases) {
        for (int16_t adapter : {adapter_vga, adapter_cga}) {
            start(adapter);
            set_colour(7);
            draw_block(k.r, k.c);
            EXPECT_EQ(!lit_points().empty(), k.drawn) << k.r << "," << k.c << " adapter " << adapter;
            // Without this the plain block's pixels would count as the super block's.
            clear_screen(0);
            draw_super_block(k.r, k.c);
            EXPECT_EQ(!lit_points().empty(), k.drawn) << "super " << k.r << "," << k.c;
        }
    }
}

TEST_F(ArenaDrawingTest, SuperBlockHasTheMarkAndTheWhiteBorder) {
    set_colour(5);
    draw_super_block(1, 1);  // x0 = 0, y0 = 30
    const int y0 = 30;
    // The call leaves white as the current colour, so a caller that draws on must set its own.
    EXPECT_EQ(current_colour(), 15);
    const std::pair<int, int> mark[] = {{11, 5}, {9, 4}, {7, 4}, {5, 5}, {5, 7}, {6, 8},
                                        {10, 8}, {11, 9}, {11, 11}, {10, 12}, {5, 11}};
    for (auto [x, y] : mark) EXPECT_EQ(framebuffer.at(x, y0 + y), 0) << x << "," << y;
    // Border from (2, 2) to (14, 14) in white, the box around it light green.
    for (int i = 2; i <= 14; ++i) {
        EXPECT_EQ(framebuffer.at(i, y0 + 2), 15);
        EXPECT_EQ(framebuffer.at(i, y0 + 14), 15);
        EXPECT_EQ(framebuffer.at(2, y0 + i), 15);
        EXPECT_EQ(framebuffer.at(14, y0 + i), 15);
    }
    EXPECT_EQ(framebuffer.at(1, y0 + 1), 5);
    EXPECT_EQ(framebuffer.at(15, y0 + 15), 5);
    EXPECT_EQ(framebuffer.at(3, y0 + 3), 5);
    EXPECT_EQ(framebuffer.at(13, y0 + 13), 5);
    EXPECT_EQ(framebuffer.at(17, y0 + 17), 5);

    // Drawn again in colour 0 it vanishes completely.
    set_colour(0);
    // A plain block is enough to erase a super block: mark and border lie inside the square, which
    // covers 1 to 15 both ways.
    draw_block(1, 1);
    EXPECT_TRUE(lit_points().empty());
}

TEST_F(ArenaDrawingTest, SuperBlockInAShortCell) {
    start(adapter_cga);
    set_colour(5);
    draw_super_block(1, 1);  // x0 = 0, y0 = 16, B = 25
    EXPECT_EQ(current_colour(), 1);  // 15 is limited to the 2-colour mode's highest
    // B is the shadow's bottom row, y0 + 9. The mark's lower points are measured up from it and
    // the upper ones down from y0, so in this short cell B - 6 = 19 lies above y0 + 5 = 21.
    const int y0 = 16, B = 25;
    const std::pair<int, int> mark[] = {{11, y0 + 5}, {5, y0 + 5}, {10, B - 9}, {11, B - 8},
                                        {11, B - 6}, {5, B - 6}};
    for (auto [x, y] : mark) EXPECT_EQ(framebuffer.at(x, y), 0) << x << "," << y;
    for (int x = 2; x <= 14; ++x) {
        EXPECT_EQ(framebuffer.at(x, y0 + 2), 1);
        EXPECT_EQ(framebuffer.at(x, y0 + 6), 1);
    }
}

TEST_F(ArenaDrawingTest, RedrawArenaPaintsTheFieldFromTheCells) {
    set_colour(3);
    // A non-zero fill makes both painted and untouched pixels visible.
    draw_rectangle(fill_solid, 0, 0, 639, 349);
    redraw_arena();
    // Every cell of the empty field is painted in colour 0 as a block, so the
    // square and shadow of each cell are 0 and nothing from x = 418 changes.
    for (int r = 1; r <= field_rows; ++r)
        for (int c = 1; c <= 22; ++c) {
            const int x0 = (c - 1) * 19, y0 = 30 + (r - 1) * 19;
            for (auto [x, y] : block_shape(19)) ASSERT_EQ(framebuffer.at(x0 + x, y0 + y), 0);
            EXPECT_EQ(framebuffer.at(x0 + 16, y0 + 16), 3);
        }
    for (int y = 0; y < 350; ++y)
        for (int x = 418; x < 640; ++x) ASSERT_EQ(framebuffer.at(x, y), 3);
    for (int x = 0; x < 640; ++x) EXPECT_EQ(framebuffer.at(x, 29), 3);

    clear_screen(0);
    cell(4, 6) = 12;
    // A negative cell is drawn as a super block in the colour of its absolute value: 7 at the
    // square's corner, 15 on the border.
    cell(9, 22) = -7;
    cell(9, 23) = 5;   // beyond the redrawn part
    cell(0, 3) = 5;    // margins
    cell(16, 3) = 5;
    redraw_arena();
    Points expected = shifted(block_shape(19), 5 * 19, 30 + 3 * 19);
    Points p = lit_points();
    EXPECT_EQ(framebuffer.at(5 * 19 + 1, 30 + 3 * 19 + 1), 12);
    EXPECT_EQ(framebuffer.at(21 * 19 + 1, 30 + 8 * 19 + 1), 7);
    EXPECT_EQ(framebuffer.at(21 * 19 + 2, 30 + 8 * 19 + 2), 15);
    // Rows 0 and 16 would start at y = 11 and y = 315, still on the screen, so a margin cell drawn
    // by mistake would show up here as a stray pixel.
    for (auto [x, y] : p) {
        const bool in_first = expected.count({x, y}) > 0;
        const bool in_second = x >= 21 * 19 && x < 22 * 19 && y >= 30 + 8 * 19 && y < 30 + 9 * 19;
        EXPECT_TRUE(in_first || in_second) << x << "," << y;
    }
}

TEST_F(ArenaDrawingTest, FlashChangesTheBackgroundUntilRestored) {
    set_colour(4);
    draw_block(1, 1);
    flash_background(10);
    EXPECT_EQ(framebuffer.background, palette_table[10]);
    EXPECT_EQ(framebuffer.rgb_at(300, 300), 0xFF0000u);
    EXPECT_EQ(framebuffer.rgb_at(1, 31), vga_to_rgb(palette_table[4]));
    // The flash replaces only the background shown for colour 0; the palette entry itself stays,
    // and so does the block's colour.
    EXPECT_EQ(framebuffer.palette[0], palette_table[0]);
    restore_background();
    EXPECT_EQ(framebuffer.rgb_at(300, 300), vga_to_rgb(0x150000));

    start(adapter_cga);
    // In the two-colour mode the flash leaves the background black.
    flash_background(10);
    EXPECT_EQ(framebuffer.rgb_at(300, 100), 0x000000u);
}

}  // namespace
