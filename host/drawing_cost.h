#pragma once
// The time a graphics operation took on the machines the game was written
// for. Several animations (a column draining away, a slammed piece crossing
// the arena, a block popping) owe their speed to it, so the hosts spend
// this much time (real or virtual) on every operation.

#include <cstdint>

namespace tovlak {

constexpr int64_t drawing_call_ns = 60'000;
constexpr int64_t drawing_pixel_ns = 3'000;
constexpr int drawing_small_pixels = 1000;

// Nanoseconds for one operation that touched this many pixels: a fixed cost
// per call, a cost per pixel, and a smaller one per pixel beyond the first
// thousand, as large fills went a byte (8 pixels) at a time. Inline: it is
// charged for every operation.
inline int64_t drawing_cost_ns(int pixels) {
    if (pixels < 0) pixels = 0;
    int64_t small = pixels < drawing_small_pixels ? pixels : drawing_small_pixels;
    int64_t large = pixels - small;
    return drawing_call_ns + small * drawing_pixel_ns + large * drawing_pixel_ns / 8;
}

// The drawing charged so far, as the moment it is done. A host spends the
// time once it has run this far ahead of the clock; smaller amounts carry
// over to the next operation or are absorbed by the game's own waits.
constexpr int64_t drawing_sleep_threshold_ns = 2'000'000;

class DrawingClock {
public:
    // Charges an operation at now_ns; returns how far the drawing now runs
    // ahead of the clock. A host whose sleeps may end up to late_ns after
    // their moment keeps to the drawing's schedule while it is no further
    // behind than that, so its lateness does not add up over an animation;
    // further behind (the game did something else), the drawing starts
    // afresh from now.
    int64_t charge(int64_t now_ns, int pixels, int64_t late_ns = 0) {
        due_ns_ = (due_ns_ >= now_ns - late_ns ? due_ns_ : now_ns) + drawing_cost_ns(pixels);
        return due_ns_ - now_ns;
    }
    int64_t due_ns() const { return due_ns_; }

private:
    int64_t due_ns_ = 0;
};

}  // namespace tovlak
