/*
 * Converts between packed 32-bit pixels and PNG data, in a file or in memory. Both writers check
 * the sizes, allocate one row and hand a stdio stream to encode, which drives libpng; an error
 * there fills the caller's PngFailure and jumps back into encode. Both readers open their source
 * with libpng's simplified API and share finish_read for the pixels. The top byte of a pixel is
 * dropped on writing and zero after reading.
 */
#include "toolbox/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tovlak {

namespace {

// What went wrong inside libpng, kept for the caller's message.
struct PngFailure {
    // A fixed array, so recording an error allocates nothing; a longer message is cut to 199
    // characters.
    char text[200] = {};
};

// libpng requires that an error handler never returns, so this one ends by jumping to the setjmp
// in encode.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    // A failed write leaves the system's reason in errno.
    int e = errno;
    // encode zeroes errno before libpng writes, so a value left by earlier work is not reported as
    // the cause.
    if (e != 0) std::snprintf(failure->text, sizeof failure->text, "%s (%s)", message, std::strerror(e));
    else std::snprintf(failure->text, sizeof failure->text, "%s", message);
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr.
void on_png_warning(png_structp, png_const_charp) {}

// Everything libpng can jump out of lives in this function, which owns
// nothing with a destructor: the row buffer belongs to the caller.
bool encode(FILE* f, int width, int height, const uint32_t* rgb, png_bytep row, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(failure.text, sizeof failure.text, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.text, sizeof failure.text, "out of memory");
        return false;
    }
    // Returns 0 at first and 1 after on_png_error jumps, so this branch cleans up for every libpng
    // call below it. png and info are set before this point and stay unchanged until destroyed, so
    // they are still valid after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    errno = 0;
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The cast keeps y * width from overflowing int. A pixel 0x00123456 becomes the bytes
            // 0x12, 0x34, 0x56.
            uint32_t p = rgb[static_cast<size_t>(y) * width + x];
            row[x * 3] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
               std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // Checked before the open, whose O_TRUNC would already have emptied an existing file.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return fail("no picture");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(std::strerror(errno));
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        // Read before close, which may change errno.
        int e = errno;
        close(fd);
        return fail(std::strerror(e));
    }
    struct stat st {};
    // Asked of the open descriptor, not the path; if fstat fails, nothing is removed later.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);

    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    PngFailure failure;
    bool ok = encode(f, width, height, rgb.data(), row.data(), failure);
    std::string reason = failure.text;
    // The last buffered bytes reach the file only now: a full disk shows here.
    errno = 0;
    if (ok && std::fflush(f) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    errno = 0;
    // Runs even after a failure, since it also closes fd, but then keeps the earlier reason.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        // No partial picture is left behind (a device stays as it is).
        if (regular) unlink(path.c_str());
        return fail(reason);
    }
    return true;
}

bool encode_png(int width, int height, const std::vector<uint32_t>& rgb, std::string& bytes, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return fail("no picture");
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (!f) return fail(std::strerror(errno));
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    PngFailure failure;
    const bool ok = encode(f, width, height, rgb.data(), row.data(), failure);
    // buffer and size are settled only by a flush or close, so this comes before they are read.
    // The memory is the caller's to free, even when encoding failed.
    std::fclose(f);
    if (ok) bytes.assign(buffer, size);
    std::free(buffer);
    return ok || fail(failure.text);
}

namespace {
// Finishes a read begun on image.
bool finish_read(png_image& image, int& width, int& height, std::vector<uint32_t>& rgb) {
    // Set before PNG_IMAGE_SIZE, which depends on it: three bytes a pixel, whatever the file
    // stores.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    // With no background given, transparent pixels are blended onto the buffer's zeros, that is,
    // onto black.
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The outputs change only from here on, so a failed read leaves the caller's values alone.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (uint32_t{buffer[i * 3]} << 16) | (uint32_t{buffer[i * 3 + 1]} << 8) | buffer[i * 3 + 2];
    return true;
}
}  // namespace

bool read_png(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    return finish_read(image, width, height, rgb);
}

bool read_png_bytes(const void* data, size_t size, int& width, int& height, std::vector<uint32_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    // Pixels are decoded from data here, so it must stay valid until this returns.
    return finish_read(image, width, height, rgb);
}

}  // namespace tovlak
