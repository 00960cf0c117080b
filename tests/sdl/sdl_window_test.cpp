// The window's renderer path (the dummy video driver gives SDL's software
// renderer): frames rendered piece by piece show the picture the scaler
// draws whole.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/framebuffer.h"
#include "hosts/sdl/sdl_window.h"

using namespace tovlak;

TEST(SdlWindowRenderer, PiecemealFramesShowThePictureTheScalerDrawsWhole) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        framebuffer.width = 640;
        framebuffer.height = 350;
        framebuffer.colours = 16;
        framebuffer.graphics = true;
        framebuffer.pixels.assign(640 * 350, 0);
        // The multiplication comes before the mask, which then keeps the low six bits of each of
        // the three bytes, so they stay within 0 to 63. Entry 2 is 0x1E3656 before the mask and
        // 0x1E3616 after it.
        for (int i = 0; i < 16; ++i) framebuffer.palette[static_cast<size_t>(i)] = 0x0F1B2Bu * static_cast<uint32_t>(i) & 0x3F3F3F;
        ++framebuffer.version;

        SdlWindow w;
        std::string error;
        ASSERT_TRUE(w.create(false, error)) << error;
        ASSERT_STREQ(w.path_name(), "renderer");
        w.show();
        // The blank picture goes up first, so each round below changes a frame that is already
        // shown.
        w.capture();
        w.flip();
        uint32_t seed = 99;
        // The fixed seed gives the same boxes on every run. The product wraps at 32 bits, the
        // shift drops the low bits, which repeat soonest in such a generator, and the result lies
        // in 0 to n - 1.
        auto next = [&](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
        };
        for (int round = 0; round < 40; ++round) {
            // Boxes from a few pixels to more than a band of rows high.
            int x = next(600), y = next(340), bw = 1 + next(80), bh = 1 + next(round % 4 == 0 ? 120 : 12);
            uint8_t colour = static_cast<uint8_t>(next(16));
            // A box may start at row 339 and be 120 rows high, so both loops stop at the picture's
            // edges; further on they would write into the next row or past the end of the pixels.
            for (int yy = y; yy < std::min(350, y + bh); ++yy)
                for (int xx = x; xx < std::min(640, x + bw); ++xx) framebuffer.pixels[static_cast<size_t>(yy) * 640 + xx] = colour;
            ++framebuffer.version;
            w.capture();
            w.flip();
        }

        SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(w.id()));
        ASSERT_NE(renderer, nullptr);
        int out_w = 0, out_h = 0;
        ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &out_w, &out_h), 0);
        Area area = letterbox(out_w, out_h);
        std::vector<uint32_t> shown(static_cast<size_t>(area.w) * area.h);
        SDL_Rect r{area.x, area.y, area.w, area.h};
        ASSERT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_RGB888, shown.data(), area.w * 4), 0)
            << SDL_GetError();

        FrameScaler whole;
        whole.configure(640, 350, area.w, area.h);
        uint32_t rgb[256];
        for (int i = 0; i < 256; ++i) rgb[i] = framebuffer.rgb_of_index(i);
        std::vector<uint32_t> expected(shown.size());
        whole.render(framebuffer.pixels.data(), rgb, Area{0, 0, 640, 350}, expected.data(), area.w);
        size_t differing = 0;
        // The top byte of a pixel carries no colour in this format, so it is left out of the
        // comparison.
        for (size_t i = 0; i < shown.size(); ++i) differing += (shown[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0u) << "of " << shown.size() << " pixels at " << area.w << " x " << area.h;
    }
    // The window was destroyed at the end of the block above, while SDL was still up.
    SDL_Quit();
}
