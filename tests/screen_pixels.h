#pragma once
// Looking at the picture drawn: the lit pixels, their number, and the colour
// inside an arena cell's block.

#include <cstdint>
#include <set>
#include <utility>

#include "game/arena.h"
#include "host/framebuffer.h"

using Points = std::set<std::pair<int, int>>;

// Every pixel not in colour 0, as (x, y).
inline Points lit_points() {
    Points p;
    for (int y = 0; y < framebuffer.height; ++y)
        for (int x = 0; x < framebuffer.width; ++x)
            if (framebuffer.at(x, y)) p.insert({x, y});
    return p;
}

inline int lit_pixels() {
    int n = 0;
    for (uint8_t v : framebuffer.pixels) n += v != 0;
    return n;
}

// The colour in the middle of cell (r, c), inside a block's filled square
// in either cell height.
inline int cell_pixel(int r, int c) {
    return framebuffer.at((c - 1) * geometry.cell_width + geometry.cell_width / 2,
                          geometry.arena_top + (r - 1) * geometry.cell_height + geometry.cell_height / 2);
}
