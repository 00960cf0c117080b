/*
 * Prices one drawing operation: 1800 pixels cost 60,000 + 3,000,000 + 300,000 = 3,360,000 ns.
 */
#include "host/drawing_cost.h"

namespace tovlak {

int64_t drawing_cost_ns(int pixels) {
    if (pixels < 0) pixels = 0;
    int64_t small = pixels < drawing_small_pixels ? pixels : drawing_small_pixels;
    int64_t large = pixels - small;
    return drawing_call_ns + small * drawing_pixel_ns + large * drawing_pixel_ns / 8;
}

}  // namespace tovlak
