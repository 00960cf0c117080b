/*
 * Writes 0x00RRGGBB pixels to 8-bit RGB PNG files through libpng and reads them back. Writing goes
 * row by row through the classic interface, while read_png uses the simplified png_image one,
 * which decodes the whole picture at once. write_screen_png resolves the framebuffer to colours
 * first and hands them to write_png.
 */
#include "host/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "host/framebuffer.h"

namespace tovlak {

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;
}  // namespace

bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero, so a
    // failing png_ call below ends in this branch.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // rgb must hold width * height pixels, row after row. The casts keep the low 8 bits:
            // 0x00102030 becomes the bytes 0x10, 0x20, 0x30.
            uint32_t p = rgb[static_cast<size_t>(y) * width + x];
            row[x * 3] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_screen_png(const std::string& path) {
    const auto& fb = framebuffer;
    std::vector<uint32_t> rgb(static_cast<size_t>(fb.width) * fb.height);
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) rgb[static_cast<size_t>(y) * fb.width + x] = fb.rgb_at(x, y);
    return write_png(path, fb.width, fb.height, rgb);
}

bool read_png(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the header is read, which fills in the file's own format; greyscale, palette and
    // 16-bit files then also arrive as three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The caller's variables are touched only from here on, so a failed read leaves them as they
    // were.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (uint32_t{buffer[i * 3]} << 16) | (uint32_t{buffer[i * 3 + 1]} << 8) | buffer[i * 3 + 2];
    return true;
}

}  // namespace tovlak
