// The window's ways of showing the picture: the renderer path (the dummy
// video driver gives SDL's software renderer) and the picture put straight
// into the X window (on a private Xvfb). Frames rendered piece by piece
// show the picture the scaler draws whole.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/framebuffer.h"
#include "hosts/sdl/sdl_window.h"
#include "tests/window_fixture.h"

using namespace tovlak;

namespace {

void start_frame() {
    framebuffer.width = 640;
    framebuffer.height = 350;
    framebuffer.colours = 16;
    framebuffer.graphics = true;
    framebuffer.pixels.assign(640 * 350, 0);
    for (int i = 0; i < 16; ++i)
        framebuffer.palette[static_cast<size_t>(i)] = 0x0F1B2Bu * static_cast<uint32_t>(i) & 0x3F3F3F;
    ++framebuffer.version;
}

// The first picture, then boxes from a few pixels to more than a band of
// rows high, each captured and flipped.
void draw_piecemeal(SdlWindow& w) {
    w.show();
    w.capture();
    w.flip();
    uint32_t seed = 99;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int round = 0; round < 40; ++round) {
        int x = next(600), y = next(340), bw = 1 + next(80), bh = 1 + next(round % 4 == 0 ? 120 : 12);
        uint8_t colour = static_cast<uint8_t>(next(16));
        for (int yy = y; yy < std::min(350, y + bh); ++yy)
            for (int xx = x; xx < std::min(640, x + bw); ++xx)
                framebuffer.pixels[static_cast<size_t>(yy) * 640 + xx] = colour;
        ++framebuffer.version;
        w.capture();
        w.flip();
    }
}

// Pixels of the letterboxed area that differ from the scaler's whole picture.
size_t differing_from_whole(const std::vector<uint32_t>& shown, Area area) {
    FrameScaler whole;
    whole.configure(640, 350, area.w, area.h);
    uint32_t rgb[256];
    for (int i = 0; i < 256; ++i) rgb[i] = framebuffer.rgb_of_index(i);
    std::vector<uint32_t> expected(shown.size());
    whole.render(framebuffer.pixels.data(), rgb, Area{0, 0, 640, 350}, expected.data(), area.w);
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += (shown[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF);
    return differing;
}

}  // namespace

TEST(SdlWindowRenderer, PiecemealFramesShowThePictureTheScalerDrawsWhole) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        start_frame();
        SdlWindow w;
        std::string error;
        ASSERT_TRUE(w.create(false, error)) << error;
        ASSERT_STREQ(w.path_name(), "renderer");
        draw_piecemeal(w);

        SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(w.id()));
        ASSERT_NE(renderer, nullptr);
        int out_w = 0, out_h = 0;
        ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &out_w, &out_h), 0);
        Area area = letterbox(out_w, out_h);
        std::vector<uint32_t> shown(static_cast<size_t>(area.w) * area.h);
        SDL_Rect r{area.x, area.y, area.w, area.h};
        ASSERT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_RGB888, shown.data(), area.w * 4), 0)
            << SDL_GetError();
        EXPECT_EQ(differing_from_whole(shown, area), 0u)
            << "of " << shown.size() << " pixels at " << area.w << " x " << area.h;
    }
    SDL_Quit();
}

// Last: Xlib's macros (KeyPress, ...) would clash with the host's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
class SdlWindowX11 : public window_test::XvfbFixture {};
}  // namespace

// Xvfb has no direct rendering: the window keeps no copy of its picture
// (no window surface, no renderer) and puts it into the X window itself.
TEST_F(SdlWindowX11, PiecemealFramesShowThePictureTheScalerDrawsWholeAndTheBarsAreBlack) {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("TOVLAK_PRESENT");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        start_frame();
        SdlWindow w;
        std::string error;
        ASSERT_TRUE(w.create(false, error)) << error;
        ASSERT_STREQ(w.path_name(), "x11");
        SDL_Window* window = SDL_GetWindowFromID(w.id());
        draw_piecemeal(w);
        // Made wider than 4:3, drawn whole again: black bars left and right
        // where the picture was.
        SDL_SetWindowSize(window, 1200, 700);
        SDL_PumpEvents();
        w.invalidate();
        w.capture();
        w.flip();

        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
        Display* d = info.info.x11.display;
        XSync(d, False);
        int out_w = 0, out_h = 0;
        SDL_GetWindowSize(window, &out_w, &out_h);
        ASSERT_EQ(out_w, 1200);
        ASSERT_EQ(out_h, 700);
        XImage* image = XGetImage(d, info.info.x11.window, 0, 0, static_cast<unsigned>(out_w),
                                  static_cast<unsigned>(out_h), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const Area area = letterbox(out_w, out_h);
        ASSERT_GT(area.x, 0);
        std::vector<uint32_t> shown;
        size_t bars_lit = 0;
        for (int y = 0; y < out_h; ++y)
            for (int x = 0; x < out_w; ++x) {
                const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
                if (x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h) shown.push_back(pixel);
                else bars_lit += pixel != 0;
            }
        XDestroyImage(image);
        EXPECT_EQ(differing_from_whole(shown, area), 0u)
            << "of " << shown.size() << " pixels at " << area.w << " x " << area.h;
        EXPECT_EQ(bars_lit, 0u);
    }
    SDL_Quit();
}
