// The whole code page is drawn: all 256 glyphs on the text screen of the
// 16-colour and the 2-colour mode, held to a golden picture of each, and
// each glyph held to the bitmap of the console font it is taken from (the
// first of the build's fonts that has it). Every code but 0, 32 and 255
// shows something.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "host/cp437.h"
#include "host/framebuffer.h"
#include "toolbox/png_file.h"
#include "platform/text_screen.h"
#include "test_files.h"
#include "tools/psf_font.h"

namespace {

constexpr int code_row(int code) { return 3 + code / 16; }
constexpr int code_column(int code) { return 3 + (code % 16) * 2; }

std::vector<psf_font::Font> fonts_of(const std::string& list) {
    std::vector<psf_font::Font> fonts;
    std::istringstream paths(list);
    for (std::string path; std::getline(paths, path, ',');) {
        psf_font::Font font;
        std::string error;
        EXPECT_TRUE(psf_font::load(path, font, error)) << path << ": " << error;
        fonts.push_back(std::move(font));
    }
    return fonts;
}

class GlyphTable : public HeadlessTest {
protected:
    // Draws every code in a 16 x 16 table; the picture, lit pixels white.
    std::vector<uint32_t> draw_table() {
        set_text_colour(15);
        for (int code = 1; code < 256; ++code) {
            const char text[2] = {static_cast<char>(code), '\0'};
            set_text_position(static_cast<int16_t>(code_row(code)), static_cast<int16_t>(code_column(code)));
            output_glyphs(text);
        }
        std::vector<uint32_t> picture(static_cast<size_t>(framebuffer.width) * framebuffer.height);
        for (int y = 0; y < framebuffer.height; ++y)
            for (int x = 0; x < framebuffer.width; ++x)
                picture[static_cast<size_t>(y) * framebuffer.width + x] = framebuffer.at(x, y) ? 0xFFFFFF : 0;
        return picture;
    }
    bool lit(int code, int x, int y, int cell_height) const {
        return framebuffer.at((code_column(code) - 1) * 8 + x, (code_row(code) - 1) * cell_height + y) != 0;
    }
};

TEST_F(GlyphTable, EveryGlyphIsDrawnAsItsConsoleFontHasIt) {
    struct Mode {
        const char* name;
        int16_t adapter;
        int cell_height;
        const char* fonts;
    } modes[] = {{"vga", adapter_vga, 14, TOVLAK_FONTS_14}, {"cga", adapter_cga, 8, TOVLAK_FONTS_8}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        start(m.adapter);
        const std::vector<uint32_t> picture = draw_table();

        const std::vector<psf_font::Font> fonts = fonts_of(m.fonts);
        int compared = 0;
        for (int code = 1; code < 256; ++code) {
            int lit_pixels = 0;
            for (int y = 0; y < m.cell_height; ++y)
                for (int x = 0; x < 8; ++x) lit_pixels += lit(code, x, y, m.cell_height);
            if (code != 32 && code != 255) {
                EXPECT_GT(lit_pixels, 0) << "code " << code << " shows blank";
            }
            for (const psf_font::Font& font : fonts) {
                const int glyph = psf_font::find_glyph(font, cp437_unicode[code]);
                if (glyph < 0) continue;
                ++compared;
                for (int y = 0; y < m.cell_height; ++y) {
                    const uint8_t bits = font.glyphs[static_cast<size_t>(glyph) * font.height + y];
                    for (int x = 0; x < 8; ++x)
                        EXPECT_EQ(lit(code, x, y, m.cell_height), (bits >> (7 - x) & 1) != 0)
                            << "code " << code << " at " << x << "," << y;
                }
                break;
            }
        }
        // The 8-row fonts lack a few symbols, drawn from the 14-row glyphs.
        EXPECT_GE(compared, 250);

        const std::string golden = test_files::source_path("tests/fixtures/glyphs-" + std::string(m.name) + ".png");
        const std::string actual = std::string(TOVLAK_BUILD_DIR) + "/glyphs-" + m.name + ".png";
        int w = 0, h = 0;
        std::vector<uint32_t> want;
        const bool read = tovlak::read_png(golden, w, h, want);
        if (!read || w != framebuffer.width || h != framebuffer.height || want != picture) {
            tovlak::write_png(actual, framebuffer.width, framebuffer.height, picture);
            ADD_FAILURE() << "the glyph table differs from " << golden << "; as drawn now: " << actual;
        }
    }
}

}  // namespace
