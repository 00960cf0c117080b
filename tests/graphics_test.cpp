/*
 * Draws through the global graphics calls on a freshly started machine, then reads the framebuffer
 * back as a set of lit points and compares it with a set worked out independently. The colour and
 * the current position are shared state that carries from one call to the next, so loops that
 * compare several figures clear the screen before each one. Other tests watch side effects instead
 * of shapes: the framebuffer's version counter and the number of pixels charged to the host.
 */
#include <set>
#include <utility>

#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "screen_pixels.h"

namespace {

// Both corners belong to the box, so box(10, 20, 14, 23) has 5 * 4 = 20 points. The first corner
// must be the upper left one; a reversed range yields no points.
Points box(int x1, int y1, int x2, int y2) {
    Points p;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) p.insert({x, y});
    return p;
}

class GraphicsTest : public HeadlessTest {};

TEST_F(GraphicsTest, LineDrawsBothEndsAlongBresenhamsPath) {
    set_colour(4);
    move_to(0, 0);
    line_to(5, 2);
    // The exact heights at x = 1 to 4 are 0.4, 0.8, 1.2 and 1.6, which round to 0, 1, 1 and 2.
    EXPECT_EQ(lit_points(), (Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    EXPECT_EQ(framebuffer.at(5, 2), 4);

    // The end becomes the current position; a zero-length line is one pixel.
    line_to(5, 2);
    // The first line lit 6 pixels and the zero-length one falls on (5, 2), already lit. This one
    // adds (5, 3) and (5, 4), giving 8.
    line_to(5, 4);
    EXPECT_EQ(lit_points().size(), 8u);
    EXPECT_TRUE(framebuffer.at(5, 3) && framebuffer.at(5, 4));
}

TEST_F(GraphicsTest, LineIsTheSameInEitherDirection) {
    // The second line is the telling one: 7 rows down its exact x is 10.5, and rounding that
    // depended on the direction of travel would light different pixels on the way back.
    const int ends[][4] = {{3, 7, 40, 19}, {10, 2, 12, 30}, {50, 50, 20, 60}, {0, 9, 9, 0}};
    for (const auto& e : ends) {
        clear_screen(0);
        move_to(e[0], e[1]);
        line_to(e[2], e[3]);
        Points forward = lit_points();
        clear_screen(0);
        move_to(e[2], e[3]);
        line_to(e[0], e[1]);
        EXPECT_EQ(lit_points(), forward) << e[0] << "," << e[1] << " to " << e[2] << "," << e[3];
        // A line has one pixel per step of its longer axis plus the starting one: the first case
        // gives max(37, 12) + 1 = 38.
        EXPECT_EQ(forward.size(), static_cast<size_t>(std::max(std::abs(e[2] - e[0]), std::abs(e[3] - e[1])) + 1));
    }
}

TEST_F(GraphicsTest, RectanglesIncludeBothCornersInEitherOrder) {
    // The same two opposite corners in all four orders, so one expected set serves every case.
    const int corners[][4] = {{10, 20, 14, 23}, {14, 23, 10, 20}, {14, 20, 10, 23}, {10, 23, 14, 20}};
    for (const auto& c : corners) {
        clear_screen(0);
        draw_rectangle(fill_solid, c[0], c[1], c[2], c[3]);
        EXPECT_EQ(lit_points(), box(10, 20, 14, 23));
        clear_screen(0);
        draw_rectangle(fill_border, c[0], c[1], c[2], c[3]);
        Points border = box(10, 20, 14, 23);
        // Taking the 3 * 2 inside away from the 20 points leaves a border of 14, one pixel thick.
        for (const auto& p : box(11, 21, 13, 22)) border.erase(p);
        EXPECT_EQ(lit_points(), border);
    }
}

TEST_F(GraphicsTest, FiguresAreClippedToTheScreen) {
    set_colour(15);
    draw_rectangle(fill_solid, -5, -5, 2, 1);
    draw_rectangle(fill_border, 630, 340, 700, 400);
    move_to(-10, 100);
    line_to(700, 100);
    set_pixel(640, 0);
    set_pixel(-1, 3);
    draw_ellipse(fill_solid, -50, 200, 20, 260);
    Points p = lit_points();
    for (const auto& q : box(0, 0, 2, 1)) EXPECT_TRUE(p.count(q));
    EXPECT_TRUE(p.count({630, 340}) && p.count({639, 340}) && p.count({630, 349}));
    // The right and bottom sides of this border lie off the screen, so just its top and left sides
    // show; a point inside them must stay dark.
    EXPECT_FALSE(p.count({631, 341}));
    for (int x = 0; x < 640; ++x) EXPECT_TRUE(p.count({x, 100}));
    // The ellipse spans x from -50 to 20 and its middle row is 230, where it reaches its full
    // width. Clipping leaves 0 to 20 of that row.
    EXPECT_TRUE(p.count({0, 230}) && p.count({20, 230}) && !p.count({21, 230}));
}

TEST_F(GraphicsTest, EllipseIsInscribedInItsBox) {
    struct Case { int x1, y1, x2, y2; };
    // Besides a large box, the cases cover swapped corners, a box two pixels wide, even sides and
    // a 2 by 2 box. In the last one symmetry lights all four pixels, corners included, which is
    // why the corner check below is for large boxes.
    const Case cases[] = {{100, 50, 140, 70}, {140, 70, 100, 50}, {10, 10, 11, 30}, {200, 100, 209, 109}, {5, 5, 6, 6}};
    for (const auto& c : cases) {
        const int l = std::min(c.x1, c.x2), r = std::max(c.x1, c.x2);
        const int t = std::min(c.y1, c.y2), b = std::max(c.y1, c.y2);
        clear_screen(0);
        draw_ellipse(fill_solid, c.x1, c.y1, c.x2, c.y2);
        Points filled = lit_points();
        // The starting extremes lie outside the screen, so the first pixel replaces them; if
        // nothing was drawn, the comparisons with the box fail.
        int minx = 9999, maxx = -1, miny = 9999, maxy = -1;
        for (auto [x, y] : filled) {
            minx = std::min(minx, x); maxx = std::max(maxx, x);
            miny = std::min(miny, y); maxy = std::max(maxy, y);
            // Symmetric about both axes of the box.
            EXPECT_TRUE(filled.count({l + r - x, y}) && filled.count({x, t + b - y}));
        }
        EXPECT_EQ(minx, l); EXPECT_EQ(maxx, r);
        EXPECT_EQ(miny, t); EXPECT_EQ(maxy, b);
        // Corners of a large box stay clear.
        if (r - l > 4 && b - t > 4) {
            EXPECT_FALSE(filled.count({l, t}) || filled.count({r, b}));
        }

        clear_screen(0);
        draw_ellipse(fill_border, c.x1, c.y1, c.x2, c.y2);
        Points outline = lit_points();
        for (const auto& q : outline) EXPECT_TRUE(filled.count(q));
        // The outline encloses the inside: every filled pixel not on it has all
        // four neighbours filled.
        for (auto [x, y] : filled)
            if (!outline.count({x, y})) {
                EXPECT_TRUE(filled.count({x - 1, y}) && filled.count({x + 1, y}) &&
                            filled.count({x, y - 1}) && filled.count({x, y + 1}));
            }
    }
}

// Unlike a zero-length line, which lights one pixel, an ellipse needs its box's corners to differ
// in both x and y.
TEST_F(GraphicsTest, EllipseOfABoxWithoutWidthOrHeightDrawsNothing) {
    draw_ellipse(fill_solid, 10, 10, 10, 40);
    draw_ellipse(fill_border, 10, 10, 40, 10);
    draw_ellipse(fill_solid, 7, 7, 7, 7);
    EXPECT_TRUE(lit_points().empty());
}

TEST_F(GraphicsTest, ColoursAreLimitedToTheModesHighest) {
    struct Case { int16_t adapter; int16_t asked; uint8_t drawn; };
    const Case cases[] = {{adapter_vga, 16, 15}, {adapter_vga, 9, 9}, {adapter_cga, 5, 1},
                          {adapter_cga, 0, 0}, {adapter_ega, 15, 15}};
    for (const auto& c : cases) {
        // Restarting for each case selects the adapter's own mode, and with it the highest colour:
        // 15 on VGA, but 1 on CGA, where 5 is drawn as 1.
        start(c.adapter);
        set_colour(c.asked);
        set_pixel(3, 3);
        EXPECT_EQ(framebuffer.at(3, 3), c.drawn) << "adapter " << c.adapter << " colour " << c.asked;
        EXPECT_EQ(current_colour(), c.drawn);
    }
}

TEST_F(GraphicsTest, ModeChangeClearsAndSetsTheHighestColours) {
    set_colour(3);
    draw_rectangle(fill_solid, 0, 0, 100, 100);
    set_video_mode(video_mode_640x200_2_colours);
    EXPECT_EQ(framebuffer.height, 200);
    EXPECT_TRUE(lit_points().empty());
    // The colour 3 chosen earlier does not survive the change, nor is the old maximum kept.
    EXPECT_EQ(current_colour(), 1);
    set_video_mode(video_mode_640x350_16_colours);
    EXPECT_EQ(framebuffer.height, 350);
    EXPECT_EQ(current_colour(), 15);
    set_video_mode(video_mode_at_start_up);
    EXPECT_FALSE(framebuffer.graphics);
    EXPECT_EQ(host().display_mode(), tovlak::DisplayMode::text);
}

TEST_F(GraphicsTest, BackgroundShowsAtOnceOnEveryColourZeroPixel) {
    set_colour(4);
    set_pixel(1, 1);
    const uint64_t before = framebuffer.version;
    set_background(palette_table[10]);
    EXPECT_GT(framebuffer.version, before);
    EXPECT_EQ(framebuffer.rgb_at(0, 0), 0xFF0000u);
    EXPECT_EQ(framebuffer.rgb_at(639, 349), 0xFF0000u);
    // The pixel is drawn in colour 4, so it must keep that colour's own palette entry while colour
    // 0 changes around it.
    EXPECT_EQ(framebuffer.rgb_at(1, 1), vga_to_rgb(palette_table[4]));

    start(adapter_cga);
    set_background(palette_table[10]);
    EXPECT_EQ(framebuffer.rgb_at(0, 0), 0x000000u);
}

TEST_F(GraphicsTest, EveryChangeBumpsTheVersion) {
    // Asks for a larger version, not for exactly one more, so an operation may count several
    // changes.
    auto bumps = [](auto op) {
        const uint64_t v = framebuffer.version;
        op();
        return framebuffer.version > v;
    };
    EXPECT_TRUE(bumps([] { set_pixel(1, 1); }));
    EXPECT_TRUE(bumps([] { move_to(0, 0); line_to(3, 3); }));
    EXPECT_TRUE(bumps([] { draw_rectangle(fill_border, 0, 0, 5, 5); }));
    EXPECT_TRUE(bumps([] { draw_ellipse(fill_solid, 0, 0, 5, 5); }));
    EXPECT_TRUE(bumps([] { remap_palette(palette_table); }));
    EXPECT_TRUE(bumps([] { clear_screen(0); }));
}

TEST_F(GraphicsTest, EachOperationChargesThePixelsItTouched) {
    auto charged = [&](auto op) {
        const int64_t before = host().pixels_charged();
        op();
        return host().pixels_charged() - before;
    };
    EXPECT_EQ(charged([] { draw_rectangle(fill_solid, 10, 10, 19, 14); }), 50);
    // Two rows of 10 and two sides of 3 make 26: the corners are charged once. Off-screen pixels
    // are free, so the next rectangle, 20 wide, costs 10.
    EXPECT_EQ(charged([] { draw_rectangle(fill_border, 10, 10, 19, 14); }), 26);
    EXPECT_EQ(charged([] { draw_rectangle(fill_solid, 630, 0, 649, 0); }), 10);
    EXPECT_EQ(charged([] { move_to(0, 0); line_to(9, 3); }), 10);
    EXPECT_EQ(charged([] { set_pixel(-1, 0); }), 0);
    EXPECT_EQ(charged([] { clear_screen(0); }), 640 * 350);
}

}  // namespace
