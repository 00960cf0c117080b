#pragma once
// Reading a PSF1 console font (gzip-compressed, with a Unicode table): its
// glyphs and which code point each shows. For the build's make_font and
// for the tests that hold the program's glyphs to the fonts.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace psf_font {

inline bool read_gzip(const char* path, std::vector<uint8_t>& data) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    uint8_t buf[4096];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

struct Font {
    int height = 0;
    std::vector<uint8_t> glyphs;       // glyph count x height bytes
    std::map<uint16_t, int> glyph_of;  // code point -> glyph index
};

inline bool parse_psf1(const std::vector<uint8_t>& d, Font& font, std::string& error) {
    if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) {
        error = "not a PSF1 font";
        return false;
    }
    const int mode = d[2];
    font.height = d[3];
    const int count = (mode & 1) ? 512 : 256;
    const size_t table = 4 + static_cast<size_t>(count) * font.height;
    if (!(mode & 2)) {
        error = "font has no Unicode table";
        return false;
    }
    if (d.size() < table) {
        error = "font is truncated";
        return false;
    }
    font.glyphs.assign(d.begin() + 4, d.begin() + static_cast<std::ptrdiff_t>(table));
    size_t p = table;
    for (int g = 0; g < count; ++g) {
        bool in_sequence = false;  // after 0xFFFE come combining sequences
        for (;;) {
            if (p + 2 > d.size()) {
                error = "Unicode table is truncated";
                return false;
            }
            uint16_t u = static_cast<uint16_t>(d[p] | d[p + 1] << 8);
            p += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE) {
                in_sequence = true;
                continue;
            }
            if (!in_sequence) font.glyph_of.emplace(u, g);
        }
    }
    return true;
}

// Code points some fonts file the same symbol under.
inline int find_glyph(const Font& font, uint16_t u) {
    static const std::map<uint16_t, uint16_t> alternate = {{0x25BA, 0x25B6}, {0x25C4, 0x25C0}};
    auto it = font.glyph_of.find(u);
    if (it != font.glyph_of.end()) return it->second;
    auto alt = alternate.find(u);
    if (alt == alternate.end()) return -1;
    it = font.glyph_of.find(alt->second);
    return it == font.glyph_of.end() ? -1 : it->second;
}

// A font file read whole; false with the reason when it is none.
inline bool load(const std::string& path, Font& font, std::string& error) {
    std::vector<uint8_t> data;
    if (!read_gzip(path.c_str(), data)) {
        error = "cannot read it";
        return false;
    }
    return parse_psf1(data, font, error);
}

}  // namespace psf_font
