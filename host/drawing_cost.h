#pragma once
// The time a graphics operation took on the machines the game was written
// for. Several animations (a column draining away, a slammed piece crossing
// the arena, a block popping) owe their speed to it, so the window host
// spends this much real time on every operation.

#include <cstdint>

namespace tovlak {

// Nanoseconds for one operation that touched this many pixels: a fixed cost
// per call, a cost per pixel, and a smaller one per pixel beyond the first
// thousand, as large fills went a byte (8 pixels) at a time.
int64_t drawing_cost_ns(int pixels);

constexpr int64_t drawing_call_ns = 60'000;
constexpr int64_t drawing_pixel_ns = 3'000;
constexpr int drawing_small_pixels = 1000;

}  // namespace tovlak
