#pragma once
// A screenshot as the player sees the screen: the 640-pixel frame at the
// monitor's 4:3 shape, through the window's own scaler, at twice the width
// (1280 x 960): every pixel two wide, every row first enlarged by a whole
// factor and then brought to the height, blended only where two rows meet.
// The raw frame (--shot) stays what the game drew, pixel for pixel.

#include <cstdint>
#include <string>
#include <vector>

namespace tovlak {

struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB
};

// The size a frame's screenshot has: twice its width, 4:3.
void screenshot_size(int frame_width, int& width, int& height);
// An indexed frame (rgb maps an index to its colour) at 4:3.
ScreenPicture four_thirds_picture(const uint8_t* indexed, int width, int height, const uint32_t (&rgb)[256]);
// A picture of the frame as it was drawn (for example by --shot), with
// at most 256 colours, at 4:3; an empty picture for one with more.
ScreenPicture four_thirds_picture(const ScreenPicture& frame);
// The framebuffer as it shows now, at 4:3, as a PNG file; false with the
// reason in why on any error.
bool write_screenshot_png(const std::string& path, std::string* why = nullptr);

}  // namespace tovlak
