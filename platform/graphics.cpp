// Lines, rectangles, ellipses and pixels over the indexed framebuffer.
// Every figure is clipped to the screen; each operation tells the host how
// many pixels it touched so the host can spend the time the original
// adapter took.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/drawing_cost.h"
#include "host/framebuffer.h"
#include "host/host.h"
#include "platform/text_screen.h"

namespace {

int16_t colour = 15;
int cursor_x = 0, cursor_y = 0;
bool counting = false;
// Counting only, the clock the operations charge instead of the host, if
// one was given.
tovlak::VirtualDrawingTime* counted_time = nullptr;

// The palette an EGA card loads with every mode change (0x00BBGGRR).
constexpr uint32_t default_palette[16] = {
    0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A, 0x00152A, 0x2A2A2A,
    0x151515, 0x3F1515, 0x153F15, 0x3F3F15, 0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F,
};

int16_t highest_colour() { return static_cast<int16_t>(framebuffer.colours - 1); }

// Fills x1..x2 of row y (already ordered) after clipping; returns pixels written.
int span(int y, int x1, int x2) {
    auto& fb = framebuffer;
    if (y < 0 || y >= fb.height) return 0;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, fb.width - 1);
    if (x1 > x2) return 0;
    if (!counting)
        std::fill_n(fb.pixels.begin() + static_cast<std::ptrdiff_t>(y) * fb.width + x1, x2 - x1 + 1,
                    static_cast<uint8_t>(colour));
    return x2 - x1 + 1;
}

int plot(int x, int y) {
    auto& fb = framebuffer;
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return 0;
    if (!counting) fb.pixels[static_cast<std::size_t>(y) * fb.width + x] = static_cast<uint8_t>(colour);
    return 1;
}

// Bresenham's line, both ends included. It always runs from the same end, so
// a line drawn again in colour 0 erases itself whichever way it was drawn.
int line(int x0, int y0, int x1, int y1) {
    if (y0 == y1) return span(y0, std::min(x0, x1), std::max(x0, x1));
    if (y0 > y1 || (y0 == y1 && x0 > x1)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy, n = 0;
    for (;;) {
        n += plot(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
    return n;
}

// An operation only counted: its time is charged, and the picture, as it
// has not changed, keeps its version. Inlined: counting, it is half of
// what the commonest operations do.
[[gnu::always_inline]] inline void counted(int pixels) {
    if (counted_time)
        counted_time->charge(pixels);
    else
        tovlak::host().charge_drawing(pixels);
}

void finish(int pixels) {
    if (counting) {
        counted(pixels);
        return;
    }
    ++framebuffer.version;
    tovlak::host().charge_drawing(pixels);
}

// A box, its corners in any order; returns the pixels written. Not
// inlined: the counting of a box needs none of its registers.
[[gnu::noinline]] int rectangle(int16_t fill, int x1, int y1, int x2, int y2) {
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    int n = 0;
    if (fill == fill_solid || right - left < 2 || bottom - top < 2) {
        // A border with no inside is the same as the filled box.
        for (int y = std::max(top, 0); y <= std::min(bottom, framebuffer.height - 1); ++y)
            n += span(y, left, right);
    } else {
        n += span(top, left, right);
        n += span(bottom, left, right);
        for (int y = std::max(top + 1, 0); y <= std::min(bottom - 1, framebuffer.height - 1); ++y)
            n += plot(left, y) + plot(right, y);
    }
    return n;
}

// What the figures above would draw, counted without drawing: the same
// clipping, worked out from a figure's ends instead of pixel by pixel.
int clipped(int from, int to, int size) { return std::max(0, std::min(to, size - 1) - std::max(from, 0) + 1); }

// Counting: each figure is charged the pixels it would write. Those partly
// off the screen are not inlined, as the game's figures nearly always lie
// on it; the figures on it are counted without a call.
[[gnu::noinline]] void count_clipped_line(int x0, int y0, int x1, int y1) {
    if (y0 == y1)
        counted(y0 >= 0 && y0 < framebuffer.height ? clipped(std::min(x0, x1), std::max(x0, x1), framebuffer.width)
                                                   : 0);
    else
        counted(line(x0, y0, x1, y1));
}

[[gnu::noinline]] void count_clipped_rectangle(int16_t fill, int left, int top, int right, int bottom) {
    const auto& fb = framebuffer;
    const int width = clipped(left, right, fb.width);
    if (fill == fill_solid || right - left < 2 || bottom - top < 2)
        return counted(clipped(top, bottom, fb.height) * width);
    const int ends = (top >= 0 && top < fb.height) + (bottom >= 0 && bottom < fb.height);
    const int sides = (left >= 0 && left < fb.width) + (right >= 0 && right < fb.width);
    counted(width * ends + clipped(top + 1, bottom - 1, fb.height) * sides);
}

void count_line(int x0, int y0, int x1, int y1) {
    const auto w = static_cast<unsigned>(framebuffer.width), h = static_cast<unsigned>(framebuffer.height);
    // Both ends on the screen: the line lies on it whole, one pixel for
    // every step along its longer side.
    if (static_cast<unsigned>(x0) < w && static_cast<unsigned>(x1) < w && static_cast<unsigned>(y0) < h &&
        static_cast<unsigned>(y1) < h)
        return counted(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1);
    count_clipped_line(x0, y0, x1, y1);
}

// The corners in any order; the game's come in order.
void count_rectangle(int16_t fill, int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const auto& fb = framebuffer;
    if ((left | top) < 0 || right >= fb.width || bottom >= fb.height)
        return count_clipped_rectangle(fill, left, top, right, bottom);
    // On the screen whole: a border with an inside is its four sides.
    const int width = right - left + 1, height = bottom - top + 1;
    counted(fill == fill_solid || width < 3 || height < 3 ? width * height : 2 * (width + height) - 4);
}

// Half-width (in doubled coordinates, same parity as `parity`) of the ellipse
// row at doubled offset Y from the centre; -1 when the row lies outside.
// The ellipse passes through the outer edges of the box's edge pixels:
// inside means X^2 / W^2 + Y^2 / H^2 <= 1 with W, H the box's pixel counts.
int64_t half_width(int64_t Y, int64_t W, int64_t H, int64_t parity) {
    const int64_t rhs = W * W * (H * H - Y * Y);  // X^2 * H^2 must not exceed it
    if (rhs < 0) return -1;
    int64_t X = static_cast<int64_t>(std::sqrt(static_cast<double>(rhs) / static_cast<double>(H * H)));
    while (X * X * H * H > rhs) --X;
    while ((X + 1) * (X + 1) * H * H <= rhs) ++X;
    if ((X & 1) != (parity & 1)) --X;
    // A row the curve crosses between two pixel centres keeps those two.
    return std::max<int64_t>(X, parity & 1);
}

}  // namespace

void set_video_mode(VideoMode mode) {
    auto& fb = framebuffer;
    if (mode == video_mode_640x350_16_colours) {
        fb.width = screen_width; fb.height = 350; fb.colours = 16; fb.graphics = true;
        tovlak::host().set_display_mode(tovlak::DisplayMode::ega_640x350);
    } else if (mode == video_mode_640x200_2_colours) {
        fb.width = screen_width; fb.height = 200; fb.colours = 2; fb.graphics = true;
        tovlak::host().set_display_mode(tovlak::DisplayMode::cga_640x200);
    } else {
        fb.graphics = false;
        tovlak::host().set_display_mode(tovlak::DisplayMode::text);
    }
    // Only counting, the picture need not be cleared: its size is kept right.
    if (counting)
        fb.pixels.resize(static_cast<std::size_t>(fb.width) * fb.height);
    else
        fb.pixels.assign(static_cast<std::size_t>(fb.width) * fb.height, 0);
    std::copy(std::begin(default_palette), std::end(default_palette), fb.palette.begin());
    fb.background = default_palette[0];
    colour = highest_colour();
    cursor_x = cursor_y = 0;
    set_text_colour(highest_colour());
    set_text_position(1, 1);
    ++fb.version;
}

void set_colour(int16_t c) { colour = std::clamp<int16_t>(c, 0, highest_colour()); }
int16_t current_colour() { return colour; }

void set_background(uint32_t v) {
    framebuffer.background = v;
    ++framebuffer.version;
}

void remap_palette(const uint32_t (&p)[16]) {
    std::copy(std::begin(p), std::end(p), framebuffer.palette.begin());
    // On the card the background is palette register 0 itself.
    framebuffer.background = p[0];
    ++framebuffer.version;
}

void set_counting_only(bool on, tovlak::VirtualDrawingTime* time) {
    counting = on;
    counted_time = on ? time : nullptr;
}
bool counting_only() { return counting; }

bool count_figure(int x0, int y0, int x1, int y1, std::initializer_list<int> pixels, int times) {
    const auto& fb = framebuffer;
    if (!counting || x0 < 0 || y0 < 0 || x1 >= fb.width || y1 >= fb.height) return false;
    bool small = pixels.size() <= 4;
    for (int p : pixels) small = small && static_cast<unsigned>(p) < tovlak::drawing_small_pixels;
    if (small && counted_time) {
        counted_time->charge_repeated(pixels.begin(), static_cast<int>(pixels.size()), times);
        return true;
    }
    for (int i = 0; i < times; ++i)
        for (int p : pixels) counted(p);
    return true;
}

void clear_screen(int16_t) {
    if (!counting) std::fill(framebuffer.pixels.begin(), framebuffer.pixels.end(), 0);
    finish(static_cast<int>(framebuffer.pixels.size()));
}

void move_to(int16_t x, int16_t y) {
    cursor_x = x;
    cursor_y = y;
}

void line_to(int16_t x, int16_t y) {
    const int x0 = cursor_x, y0 = cursor_y;
    cursor_x = x;
    cursor_y = y;
    if (counting) return count_line(x0, y0, x, y);
    finish(line(x0, y0, x, y));
}

void set_pixel(int16_t x, int16_t y) { finish(plot(x, y)); }

void draw_rectangle(int16_t fill, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (counting) return count_rectangle(fill, x1, y1, x2, y2);
    finish(rectangle(fill, x1, y1, x2, y2));
}

void draw_ellipse(int16_t fill, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (left == right || top == bottom) {
        finish(0);
        return;
    }
    // Doubled coordinates keep the centre on the pixel grid for even sizes.
    const int64_t W = right - left + 1, H = bottom - top + 1;
    const int64_t cx2 = left + right, cy2 = top + bottom;
    auto row_extent = [&](int y, int& l, int& r) {
        int64_t hw = half_width(2 * y - cy2, W, H, cx2);
        if (hw < 0) return false;
        l = static_cast<int>((cx2 - hw) / 2);
        r = static_cast<int>((cx2 + hw) / 2);
        return true;
    };
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        int l, r;
        if (!row_extent(y, l, r)) continue;
        if (fill == fill_solid) {
            n += span(y, l, r);
            continue;
        }
        // Outline: the pixels of the filled shape with a neighbour outside it.
        int ul, ur, dl, dr;
        bool up = y > top && row_extent(y - 1, ul, ur);
        bool down = y < bottom && row_extent(y + 1, dl, dr);
        if (!up || !down) {
            n += span(y, l, r);
            continue;
        }
        int inner_l = std::max({ul, dl, l + 1}), inner_r = std::min({ur, dr, r - 1});
        if (inner_l > inner_r) {
            n += span(y, l, r);
        } else {
            n += span(y, l, inner_l - 1);
            n += span(y, inner_r + 1, r);
        }
    }
    finish(n);
}
