// 80 x 25 character cells painted into the framebuffer with the built-in
// CP437 fonts: 8 x 14 in the 16-colour mode, 8 x 8 in the 2-colour mode.
// Before a graphics mode is set, text goes to standard output instead.
#include "platform/text_screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/framebuffer.h"
#include "host/host.h"
#include "platform/font.h"
#include "platform/graphics.h"

namespace {

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int glyph_width = 8;

int16_t row = 1, column = 1;
uint8_t text_colour = 15;
bool cursor_shown = false;

int glyph_height() { return framebuffer.colours == 2 ? 8 : 14; }

// Paints one cell; returns the pixels written (0 for a cell off the screen).
int paint_cell(int r, int c, uint8_t code) {
    auto& fb = framebuffer;
    const int h = glyph_height();
    const int x0 = (c - 1) * glyph_width, y0 = (r - 1) * h;
    if (r < 1 || c < 1 || c > text_columns || y0 + h > fb.height) return 0;
    if (counting_only()) return glyph_width * h;
    const uint8_t* rows = glyph_rows(code, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = fb.pixels.data() + static_cast<std::size_t>(y0 + y) * fb.width + x0;
        for (int x = 0; x < glyph_width; ++x) p[x] = (rows[y] & (0x80 >> x)) ? text_colour : 0;
    }
    return glyph_width * h;
}

// Moves the whole picture up one text row and blanks the bottom one.
int scroll_up() {
    auto& fb = framebuffer;
    const std::size_t shift = static_cast<std::size_t>(glyph_height()) * fb.width;
    const std::size_t used = static_cast<std::size_t>(text_rows) * shift;
    const std::size_t size = std::min(used, fb.pixels.size());
    if (counting_only()) return static_cast<int>(size);
    std::memmove(fb.pixels.data(), fb.pixels.data() + shift, size - shift);
    std::fill(fb.pixels.begin() + static_cast<std::ptrdiff_t>(size - shift),
              fb.pixels.begin() + static_cast<std::ptrdiff_t>(size), 0);
    return static_cast<int>(size);
}

}  // namespace

void set_text_position(int16_t r, int16_t c) {
    row = r;
    column = c;
}

void set_text_colour(int16_t c) {
    text_colour = static_cast<uint8_t>(std::clamp<int16_t>(c, 0, static_cast<int16_t>(framebuffer.colours - 1)));
}

void output_text(const char* text) {
    if (!framebuffer.graphics) {
        tovlak::host().write_stdout(text);
        return;
    }
    int pixels = 0;
    for (const char* s = text; *s; ++s) {
        if (*s == '\n') {
            column = 1;
            ++row;
        } else {
            pixels += paint_cell(row, column, static_cast<uint8_t>(*s));
            if (++column > text_columns) {
                column = 1;
                ++row;
            }
        }
        if (row > text_rows) {
            pixels += scroll_up();
            row = text_rows;
        }
    }
    ++framebuffer.version;
    tovlak::host().charge_drawing(pixels);
}

void output_glyphs(const char* text) {
    if (!framebuffer.graphics) {
        // Standard output of a text screen: blanks for the control bytes.
        std::string shown(text);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
        tovlak::host().write_stdout(shown);
        return;
    }
    int pixels = 0;
    for (const char* s = text; *s && column <= text_columns; ++s, ++column)
        pixels += paint_cell(row, column, static_cast<uint8_t>(*s));
    ++framebuffer.version;
    tovlak::host().charge_drawing(pixels);
}

void show_cursor(int16_t on) { cursor_shown = on != 0; }
int16_t text_row() { return row; }
int16_t text_column() { return column; }
