#pragma once
// The framebuffer as it shows now (palette applied), as a PNG.

#include <string>

namespace tovlak {

bool write_screen_png(const std::string& path, std::string* why = nullptr);
bool encode_screen_png(std::string& bytes, std::string* why = nullptr);

}  // namespace tovlak
