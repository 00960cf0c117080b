#pragma once
// The graphics operations the game draws with, over the framebuffer.
// Arguments are signed 16-bit as on the original machine.

#include <cstdint>
#include <initializer_list>

namespace tovlak {
class VirtualDrawingTime;
}

// Both graphics modes are this many pixels wide.
constexpr int16_t screen_width = 640;

// The video modes, by their BIOS numbers, and the one in force at start-up.
enum VideoMode : int16_t {
    video_mode_at_start_up = -1,
    video_mode_640x200_2_colours = 6,
    video_mode_640x350_16_colours = 16,
};
// Clears the screen; drawing and text colours become the mode's highest.
void set_video_mode(VideoMode mode);

void set_colour(int16_t colour);
int16_t current_colour();
void set_background(uint32_t bbggrr);
void remap_palette(const uint32_t (&palette)[16]);
void clear_screen(int16_t area);
void move_to(int16_t x, int16_t y);
void line_to(int16_t x, int16_t y);
void set_pixel(int16_t x, int16_t y);

constexpr int16_t fill_solid = 3;
constexpr int16_t fill_border = 2;
void draw_rectangle(int16_t fill, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_ellipse(int16_t fill, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Drawing that only counts: the graphics and text operations still tell the
// host exactly how many pixels each would touch, and so take the same time,
// but write none; the framebuffer keeps whatever it held. For a replay that
// needs the game's course and its length, not its picture. Off by default.
// With a time given, the operations charge it directly instead of the host:
// the clock of the host in use, which the host's own charge_drawing also
// charges (the text it writes).
void set_counting_only(bool on, tovlak::VirtualDrawingTime* time = nullptr);
bool counting_only();
// Counting only, a figure of several operations known to lie on the screen
// whole within x0..x1, y0..y1 (in order): each operation is charged its
// pixels, in the order given, as drawing them one by one would charge them,
// and true comes back. False, and nothing charged, when drawing or when the
// figure is not on the screen whole: the caller draws it operation by
// operation. The cursor is the caller's to move. Times: the figure drawn so
// many times over, each time within the box.
bool count_figure(int x0, int y0, int x1, int y1, std::initializer_list<int> pixels, int times = 1);
