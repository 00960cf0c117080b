// Placeholder until the graphics layer lands.
#include "platform/graphics.h"

#include <algorithm>

#include "platform/framebuffer.h"
#include "platform/host/host.h"

namespace {
int16_t colour = 15;
}

void set_video_mode(int16_t mode) {
    auto& fb = framebuffer;
    if (mode == 16) {
        fb.width = 640; fb.height = 350; fb.colours = 16; fb.graphics = true;
        tovlak::host().set_display_mode(tovlak::DisplayMode::ega_640x350);
    } else if (mode == 6) {
        fb.width = 640; fb.height = 200; fb.colours = 2; fb.graphics = true;
        tovlak::host().set_display_mode(tovlak::DisplayMode::cga_640x200);
    } else {
        fb.graphics = false;
        tovlak::host().set_display_mode(tovlak::DisplayMode::text);
    }
    fb.pixels.assign(static_cast<size_t>(fb.width) * fb.height, 0);
    colour = static_cast<int16_t>(fb.colours - 1);
    ++fb.version;
}
void set_colour(int16_t c) { colour = std::min<int16_t>(c, static_cast<int16_t>(framebuffer.colours - 1)); }
int16_t current_colour() { return colour; }
void set_background(uint32_t v) { framebuffer.background = v; ++framebuffer.version; }
void remap_palette(const uint32_t (&p)[16]) {
    std::copy(std::begin(p), std::end(p), framebuffer.palette.begin());
    ++framebuffer.version;
}
void clear_screen(int16_t) { std::fill(framebuffer.pixels.begin(), framebuffer.pixels.end(), 0); ++framebuffer.version; }
void move_to(int16_t, int16_t) {}
void line_to(int16_t, int16_t) {}
void set_pixel(int16_t, int16_t) {}
void draw_rectangle(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void draw_ellipse(int16_t, int16_t, int16_t, int16_t, int16_t) {}
