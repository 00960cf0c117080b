/*
 * Turns palette indices into the colours shown, swapping red and blue on the way.
 */
#include "host/framebuffer.h"

Framebuffer framebuffer;

uint32_t vga_to_rgb(uint32_t v) {
    // The mask drops neighbouring components; 63 becomes 255 and 32 becomes 129.
    auto c8 = [](uint32_t c6) { return (c6 & 0x3F) * 255 / 63; };
    uint32_t r = c8(v), g = c8(v >> 8), b = c8(v >> 16);
    return (r << 16) | (g << 8) | b;
}

uint32_t Framebuffer::rgb_of_index(int index) const {
    if (colours == 2) return index ? 0xFFFFFF : 0x000000;
    if (index == 0) return vga_to_rgb(background);
    return vga_to_rgb(palette[index & 15]);
}

uint32_t Framebuffer::rgb_at(int x, int y) const { return rgb_of_index(at(x, y)); }
