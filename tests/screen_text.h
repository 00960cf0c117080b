#pragma once
// Reads text back from the framebuffer: each 8-pixel-wide cell of the text
// grid is matched against the font, any lit pixel counting as ink.

#include <string>

#include "host/framebuffer.h"
#include "platform/font.h"

inline char text_cell_at(int row, int column) {
    const int h = framebuffer.colours == 2 ? 8 : 14;
    const int x0 = (column - 1) * 8, y0 = (row - 1) * h;
    uint8_t ink[14] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x)
            if (framebuffer.at(x0 + x, y0 + y)) ink[y] |= static_cast<uint8_t>(0x80 >> x);
    for (int i = 0; i < 256; ++i) {
        const int code = (i + 32) % 256;  // blank before the other empty glyphs
        const uint8_t* rows = glyph_rows(static_cast<uint8_t>(code), h);
        bool same = true;
        for (int y = 0; y < h && same; ++y) same = rows[y] == ink[y];
        if (same) return static_cast<char>(code);
    }
    return '?';
}

inline std::string text_at(int row, int column, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += text_cell_at(row, column + i);
    return s;
}

// The text colour of a cell: its first lit pixel, 0 if it is blank.
inline int text_colour_at(int row, int column) {
    const int h = framebuffer.colours == 2 ? 8 : 14;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x)
            if (int v = framebuffer.at((column - 1) * 8 + x, (row - 1) * h + y)) return v;
    return 0;
}
