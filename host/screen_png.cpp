/*
 * Turns the framebuffer's pixels into colours as they show at the call and passes them to the PNG
 * encoder, for a file or for bytes in memory. The reason for a failure comes back through why.
 */
#include "host/screen_png.h"

#include <cstdint>
#include <vector>

#include "host/framebuffer.h"
#include "toolbox/png_file.h"

namespace tovlak {

namespace {
std::vector<uint32_t> screen_rgb() {
    const auto& fb = framebuffer;
    std::vector<uint32_t> rgb(static_cast<size_t>(fb.width) * fb.height);
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) rgb[static_cast<size_t>(y) * fb.width + x] = fb.rgb_at(x, y);
    return rgb;
}
}  // namespace

bool write_screen_png(const std::string& path, std::string* why) {
    return write_png(path, framebuffer.width, framebuffer.height, screen_rgb(), why);
}

bool encode_screen_png(std::string& bytes, std::string* why) {
    return encode_png(framebuffer.width, framebuffer.height, screen_rgb(), bytes, why);
}

}  // namespace tovlak
