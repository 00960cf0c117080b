#pragma once
// PNG files of the screen as displayed (palette applied).

#include <cstdint>
#include <string>
#include <vector>

namespace tovlak {

// Writes width x height 0x00RRGGBB pixels; false on any error.
bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb);
// The framebuffer as it shows now.
bool write_screen_png(const std::string& path);
// Reads a PNG into 0x00RRGGBB pixels; false on any error.
bool read_png(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb);

}  // namespace tovlak
