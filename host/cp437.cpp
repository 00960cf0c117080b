/*
 * Turns Unicode text into code page 437 codes, dropping malformed bytes and characters that have
 * no code.
 */
#include "host/cp437.h"

namespace tovlak {

int cp437_from_unicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    for (int i = 128; i < 256; ++i)
        if (cp437_unicode[i] == c) return i;
    return -1;
}

std::vector<int> cp437_from_utf8(std::string_view text) {
    std::vector<int> out;
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text counts as stray too, which keeps the reads
        // below in bounds.
        if (extra < 0 || i + extra >= text.size()) {
            ++i;  // a stray byte
            continue;
        }
        // For C3 A9 the mask 0x1F leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int j = 1; j <= extra; ++j) {
            auto cont = static_cast<unsigned char>(text[i + j]);
            if ((cont & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (cont & 0x3F);
        }
        // After a bad sequence only its lead byte is skipped, so a valid character right behind it
        // is still found.
        i += ok ? extra + 1 : 1;
        if (!ok) continue;
        int code = cp437_from_unicode(c);
        if (code >= 0) out.push_back(code);
    }
    return out;
}

}  // namespace tovlak
