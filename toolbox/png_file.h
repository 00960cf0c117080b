#pragma once
// PNG files: 0x00RRGGBB pixels written to a file or to bytes, and read back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovlak {

// Writes width x height 0x00RRGGBB pixels; false on any error, with the
// reason in why when given. A regular file that could not be written whole
// is removed.
bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
               std::string* why = nullptr);
// The same PNG into bytes in memory.
bool encode_png(int width, int height, const std::vector<uint32_t>& rgb, std::string& bytes,
                std::string* why = nullptr);
// Reads a PNG into 0x00RRGGBB pixels; false on any error.
bool read_png(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb);
// The same from PNG bytes in memory.
bool read_png_bytes(const void* data, size_t size, int& width, int& height, std::vector<uint32_t>& rgb);

}  // namespace tovlak
