#pragma once
// The indexed picture the graphics layer draws into and the hosts show:
// one palette index per pixel, plus the 16-entry palette (0x00BBGGRR,
// 6 bits a component) and the background colour that index 0 shows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Framebuffer {
    int width = 640;
    int height = 350;
    int colours = 16;                 // 16 or 2
    bool graphics = false;            // false while the start-up text mode is in force
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 350, 0);
    std::array<uint32_t, 16> palette{};
    uint32_t background = 0;          // what index 0 shows in the 16-colour mode
    uint64_t version = 0;             // bumped by every change of picture or palette

    uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // 0x00RRGGBB, 8 bits a component, of what pixel (x, y) shows.
    uint32_t rgb_at(int x, int y) const;
    uint32_t rgb_of_index(int index) const;
};

extern Framebuffer framebuffer;

// 6-bit 0x00BBGGRR to 8-bit 0x00RRGGBB.
uint32_t vga_to_rgb(uint32_t bbggrr);
