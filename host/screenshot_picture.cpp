/*
 * Makes 4:3 screenshots by running an indexed frame through FrameScaler. The framebuffer already
 * has indices and a palette; a picture held as colours gets both rebuilt first.
 */
#include "host/screenshot_picture.h"

#include "host/frame_scaler.h"
#include "host/framebuffer.h"
#include "toolbox/png_file.h"

namespace tovlak {

void screenshot_size(int frame_width, int& width, int& height) {
    width = 2 * frame_width;
    // The frame's height plays no part: 640 x 350 and 640 x 200 both become 1280 x 960.
    height = width * 3 / 4;
}

ScreenPicture four_thirds_picture(const uint8_t* indexed, int width, int height, const uint32_t (&rgb)[256]) {
    ScreenPicture out;
    screenshot_size(width, out.width, out.height);
    out.rgb.assign(static_cast<size_t>(out.width) * out.height, 0);
    FrameScaler scaler;
    scaler.configure(width, height, out.width, out.height);
    scaler.render(indexed, rgb, Area{0, 0, width, height}, out.rgb.data(), out.width);
    return out;
}

ScreenPicture four_thirds_picture(const ScreenPicture& frame) {
    uint32_t rgb[256] = {};
    int colours = 0;
    std::vector<uint8_t> indexed(frame.rgb.size());
    for (size_t i = 0; i < frame.rgb.size(); ++i) {
        // Colours are numbered in order of first appearance, and c == colours means a new one. The
        // 257th has no index left in a byte, so the result is empty.
        int c = 0;
        while (c < colours && rgb[c] != frame.rgb[i]) ++c;
        if (c == colours) {
            if (colours == 256) return {};
            rgb[colours++] = frame.rgb[i];
        }
        indexed[i] = static_cast<uint8_t>(c);
    }
    return four_thirds_picture(indexed.data(), frame.width, frame.height, rgb);
}

bool write_screenshot_png(const std::string& path, std::string* why) {
    const auto& fb = framebuffer;
    uint32_t rgb[256] = {};
    for (int i = 0; i < 256; ++i) rgb[i] = fb.rgb_of_index(i);
    const ScreenPicture p = four_thirds_picture(fb.pixels.data(), fb.width, fb.height, rgb);
    return write_png(path, p.width, p.height, p.rgb, why);
}

}  // namespace tovlak
