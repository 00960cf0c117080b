/*
 * Checks the way from a source picture of palette indices to a scaled RGB picture. letterbox
 * places a 4:3 area in a window, axis_taps says which source pixels feed an output pixel and in
 * what proportion, and render draws a changed box once configure has fixed the sizes. The last
 * test compares many small renders into one buffer with a single whole render.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "host/frame_scaler.h"

using namespace tovlak;

TEST(FrameScaler, LetterboxKeepsFourToThreeCentred) {
    struct Case { int w, h; Area a; };
    // The tighter side decides the size: 1920x1080 has room for 1080 * 4 / 3 = 1440 columns,
    // leaving (1920 - 1440) / 2 = 240 at the left; 800x1000 has room for 800 * 3 / 4 = 600 rows,
    // leaving 200 above. A window without width gives an empty area.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},   {1280, 960, {0, 0, 1280, 960}}, {1920, 1080, {240, 0, 1440, 1080}},
        {800, 1000, {0, 200, 800, 600}}, {0, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(letterbox(c.w, c.h), c.a) << c.w << "x" << c.h;
}

TEST(FrameScaler, EverySourceRowCoversTheSameShareOfTheOutput) {
    // 350 rows into 480, 200 into 480 and 1080, 640 columns into 1440: each
    // source pixel's total weight differs from the ideal by under one output
    // pixel, and only boundary pixels blend.
    struct Case { int src, out; };
    for (Case c : {Case{350, 480}, Case{200, 480}, Case{350, 1080}, Case{200, 1080}, Case{640, 1440}, Case{640, 640}}) {
        auto taps = axis_taps(c.src, c.out);
        std::vector<double> share(static_cast<size_t>(c.src), 0.0);
        int blended = 0;
        for (const auto& t : taps) {
            ASSERT_GE(t.a, 0);
            ASSERT_LT(t.b, c.src);
            ASSERT_LE(t.b - t.a, 1);
            // Pixel b gets weight_b / 256 of the output pixel and a gets the rest, so a source
            // pixel's shares add up to the output pixels it covers: 480 / 350, about 1.37, is the
            // ideal in the first case.
            share[static_cast<size_t>(t.a)] += (256 - t.weight_b) / 256.0;
            share[static_cast<size_t>(t.b)] += t.weight_b / 256.0;
            blended += t.weight_b != 0;
        }
        double ideal = static_cast<double>(c.out) / c.src;
        for (int i = 0; i < c.src; ++i) {
            EXPECT_NEAR(share[static_cast<size_t>(i)], ideal, 1.0) << c.src << "->" << c.out << " row " << i;
        }
        EXPECT_LE(blended, c.src) << "at most one blended pixel per source boundary";
        if (c.out % c.src == 0) {
            EXPECT_EQ(blended, 0) << "a whole multiple is pure nearest-neighbour";
        }
    }
}

TEST(FrameScaler, RendersColoursAndOnlyWhatChanged) {
    FrameScaler s;
    s.configure(4, 2, 8, 6);  // 2x across, 3x down: whole multiples, no blending
    std::vector<uint8_t> src = {1, 2, 1, 2, 3, 3, 3, 3};
    uint32_t rgb[256] = {};
    rgb[1] = 0xFF0000;
    rgb[2] = 0x00FF00;
    rgb[3] = 0x0000FF;
    // The filler value is none of the palette's colours, so a pixel that render left alone can be
    // told from a drawn one.
    std::vector<uint32_t> out(8 * 6, 0xDEAD);
    EXPECT_EQ(s.render(src.data(), rgb, Area{0, 0, 4, 2}, out.data(), 8), (Area{0, 0, 8, 6}));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t want = y < 3 ? (x / 2 % 2 == 0 ? 0xFF0000u : 0x00FF00u) : 0x0000FFu;
            ASSERT_EQ(out[static_cast<size_t>(y) * 8 + x], want) << x << "," << y;
        }
    std::fill(out.begin(), out.end(), 0xDEAD);
    src[5] = 1;  // source pixel (1, 1)
    // The returned area is in output pixels: source (1, 1) starts at x = 1 * 2 and y = 1 * 3 and
    // covers 2 by 3.
    EXPECT_EQ(s.render(src.data(), rgb, Area{1, 1, 1, 1}, out.data(), 8), (Area{2, 3, 2, 3}));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 4 && y >= 3;
            ASSERT_EQ(out[static_cast<size_t>(y) * 8 + x], inside ? 0xFF0000u : 0xDEADu) << x << "," << y;
        }
    EXPECT_EQ(s.render(src.data(), rgb, Area{4, 0, 3, 2}, out.data(), 8), Area{}) << "outside the source";
}

TEST(FrameScaler, BlendedEdgesMixNeighbouringColours) {
    FrameScaler s;
    // Each source column covers 1.5 output pixels, so the middle output pixel takes half of each.
    // The bounds below leave room around the even mix of 0x80.
    s.configure(2, 1, 3, 1);  // 2 columns into 3: the middle one blends
    std::vector<uint8_t> src = {1, 2};
    uint32_t rgb[256] = {};
    rgb[1] = 0x000000;
    rgb[2] = 0xFFFFFF;
    std::vector<uint32_t> out(3);
    s.render(src.data(), rgb, Area{0, 0, 2, 1}, out.data(), 3);
    EXPECT_EQ(out[0], 0x000000u);
    EXPECT_EQ(out[2], 0xFFFFFFu);
    uint32_t mid = out[1] & 0xFF;
    EXPECT_GT(mid, 0x40u);
    EXPECT_LT(mid, 0xC0u);
}

TEST(FrameScaler, PiecemealUpdatesGiveTheSamePictureAsAWholeRender) {
    // The window's sizes, with blended rows and columns; boxes of changed
    // pixels at random places, each rendered alone, must leave the output as
    // one render of the final picture would.
    struct Size {
        int src_w, src_h, out_w, out_h;
    } sizes[] = {{640, 350, 1280, 960}, {640, 200, 1024, 768}, {640, 350, 800, 600}};
    for (const Size& z : sizes) {
        SCOPED_TRACE(z.out_w);
        FrameScaler piecemeal, whole;
        piecemeal.configure(z.src_w, z.src_h, z.out_w, z.out_h);
        whole.configure(z.src_w, z.src_h, z.out_w, z.out_h);
        uint32_t rgb[256] = {};
        for (int i = 0; i < 16; ++i) rgb[i] = 0x010203u * static_cast<uint32_t>(i * 15) ^ 0x00A05000u * (i & 1);
        std::vector<uint8_t> src(static_cast<size_t>(z.src_w) * z.src_h, 0);
        std::vector<uint32_t> out(static_cast<size_t>(z.out_w) * z.out_h), fresh(out.size());
        piecemeal.render(src.data(), rgb, Area{0, 0, z.src_w, z.src_h}, out.data(), z.out_w);
        // The fixed seed restarts for each size, so a failure repeats with the same boxes.
        uint32_t seed = 12345;
        auto next = [&](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
        };
        for (int round = 0; round < 60; ++round) {
            Area box{next(z.src_w), next(z.src_h), 1 + next(40), 1 + next(20)};
            // A box may start at the last column or row; clipping keeps it inside the picture and
            // at least one pixel wide and high.
            box.w = std::min(box.w, z.src_w - box.x);
            box.h = std::min(box.h, z.src_h - box.y);
            uint8_t colour = static_cast<uint8_t>(next(16));
            for (int y = box.y; y < box.y + box.h; ++y)
                for (int x = box.x; x < box.x + box.w; ++x) src[static_cast<size_t>(y) * z.src_w + x] = colour;
            piecemeal.render(src.data(), rgb, box, out.data(), z.out_w);
        }
        whole.render(src.data(), rgb, Area{0, 0, z.src_w, z.src_h}, fresh.data(), z.out_w);
        ASSERT_TRUE(out == fresh);
    }
}
