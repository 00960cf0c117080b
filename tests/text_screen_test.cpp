/*
 * Checks text output pixel by pixel: a test prints at a row and column, and cell_shows compares
 * the cell with the font's glyph in the expected colour. The cursor, the text colour and the
 * framebuffer carry over from one call to the next, so later checks in a test depend on what was
 * printed before. In the start-up text mode the output goes to standard output instead, and the
 * framebuffer must stay as it was.
 */
#include <algorithm>
#include <string>

#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "platform/font.h"
#include "platform/text_screen.h"

namespace {

class TextScreenTest : public HeadlessTest {
protected:
    // Follows the current mode, so the same checks work after a test starts another adapter.
    int cell_height() const { return framebuffer.colours == 2 ? 8 : 14; }

    // True when the cell shows the glyph of `code` in `colour` on colour 0.
    bool cell_shows(int row, int column, uint8_t code, uint8_t colour) const {
        // Rows and columns count from 1, pixels from 0: with 14-pixel cells, row 3 column 5 starts
        // at x 32, y 28.
        const int h = cell_height();
        const uint8_t* glyph = glyph_rows(code, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 8; ++x) {
                // The high bit is the leftmost pixel. Unlit pixels must be 0, so leftovers of an
                // earlier drawing fail the check too; a blank glyph matches in whatever colour is
                // asked for.
                uint8_t want = (glyph[y] & (0x80 >> x)) ? colour : 0;
                if (framebuffer.at((column - 1) * 8 + x, (row - 1) * h + y) != want) return false;
            }
        return true;
    }

    // Counts the pixel rows lit across the full cell width, which is what makes neighbouring line
    // characters join without a gap.
    static int full_rows(const uint8_t* glyph, int h) {
        return static_cast<int>(std::count(glyph, glyph + h, 0xFF));
    }
    static bool blank(const uint8_t* glyph, int h) {
        return std::all_of(glyph, glyph + h, [](uint8_t b) { return b == 0; });
    }
};

TEST_F(TextScreenTest, FontsKeepDoubleAndSingleLinesApart) {
    for (int h : {14, 8}) {
        const uint8_t* dbl = glyph_rows(0xCD, h);
        const uint8_t* sgl = glyph_rows(0xC4, h);
        EXPECT_FALSE(std::equal(dbl, dbl + h, sgl)) << "height " << h;
        EXPECT_EQ(full_rows(dbl, h), 2) << "═ height " << h;
        EXPECT_EQ(full_rows(sgl, h), 1) << "─ height " << h;
        EXPECT_EQ(full_rows(glyph_rows(0xDB, h), h), h) << "█ height " << h;
        EXPECT_TRUE(blank(glyph_rows(' ', h), h));
        EXPECT_TRUE(blank(glyph_rows(0, h), h));
        // Codes from 0x80 up may be negative as char; the conversion to uint8_t brings them back
        // to 0xC9 and so on.
        for (uint8_t code : {'A', 'T', '0', '\xC9', '\xD1', '\xBA', '\x16', '\x1A', '\xE1'})
            EXPECT_FALSE(blank(glyph_rows(code, h), h)) << "code " << int(code) << " height " << h;
        // Letters differ from one another.
        EXPECT_FALSE(std::equal(glyph_rows('O', h), glyph_rows('O', h) + h, glyph_rows('Q', h)));
    }
}

TEST_F(TextScreenTest, StatusFrameLinesLandInTheirCells) {
    // One character short of the full width: an 80th would already wrap to row 2, and the line
    // feed would then push the frame down to row 3.
    const std::string title =
        "  T O V L A K      HIGH Score:           Score:          Level:      Tovs:     \n";
    const std::string frame = "\xC9" + std::string(39, '\xCD') + "\xD1" + std::string(39, '\xCD');
    for (int16_t adapter : {adapter_vga, adapter_cga}) {
        start(adapter);
        set_text_colour(15);
        const uint8_t ink = framebuffer.colours == 16 ? 15 : 1;
        set_text_position(1, 1);
        output_text(title.c_str());
        output_text(frame.c_str());
        for (int c = 1; c <= 79; ++c)
            EXPECT_TRUE(cell_shows(1, c, static_cast<uint8_t>(title[c - 1]), ink)) << "row 1 column " << c;
        for (int c = 1; c <= 80; ++c)
            EXPECT_TRUE(cell_shows(2, c, static_cast<uint8_t>(frame[c - 1]), ink)) << "row 2 column " << c;
        // The labels really are there: "H" at column 20, a double rule under it.
        EXPECT_FALSE(blank(glyph_rows('H', cell_height()), cell_height()));
        EXPECT_TRUE(cell_shows(1, 20, 'H', ink));
        EXPECT_TRUE(cell_shows(2, 41, 0xD1, ink));
        // After 80 characters the cursor wrapped to the start of row 3.
        EXPECT_EQ(text_row(), 3);
        EXPECT_EQ(text_column(), 1);
    }
}

TEST_F(TextScreenTest, CellsArePaintedWholeOverWhatWasThere) {
    set_colour(4);
    draw_rectangle(fill_solid, 0, 0, 639, 349);
    set_text_colour(14);
    set_text_position(3, 5);
    output_text("A ");
    EXPECT_TRUE(cell_shows(3, 5, 'A', 14));
    // Over a screen filled with colour 4 this passes only if the blank paints its whole cell in
    // colour 0.
    EXPECT_TRUE(cell_shows(3, 6, ' ', 14));
    EXPECT_EQ(framebuffer.at(8 * 6, 2 * 14), 4);   // column 7 untouched
    EXPECT_EQ(framebuffer.at(8 * 4, 2 * 14 - 1), 4);  // row 2 untouched
    EXPECT_EQ(text_row(), 3);
    EXPECT_EQ(text_column(), 7);
}

TEST_F(TextScreenTest, LineFeedWrapAndScroll) {
    set_text_position(2, 10);
    // The line feed also returns to column 1, so 'c' lands at row 3 column 1 and not under the end
    // of "ab".
    output_text("ab\ncd");
    EXPECT_TRUE(cell_shows(2, 10, 'a', 15));
    EXPECT_TRUE(cell_shows(3, 1, 'c', 15));
    EXPECT_EQ(text_column(), 3);

    set_text_position(5, 79);
    output_text("xyz");
    EXPECT_TRUE(cell_shows(5, 80, 'y', 15));
    EXPECT_TRUE(cell_shows(6, 1, 'z', 15));

    // Passing row 25 moves everything up one text row.
    set_text_position(25, 1);
    output_text("W\n");
    EXPECT_EQ(text_row(), 25);
    EXPECT_EQ(text_column(), 1);
    EXPECT_TRUE(cell_shows(24, 1, 'W', 15));
    EXPECT_TRUE(cell_shows(25, 1, ' ', 15));
    // The scroll carries the earlier text along: 'a' from row 2 to row 1, 'c' from row 3 to row 2.
    EXPECT_TRUE(cell_shows(1, 10, 'a', 15));
    EXPECT_TRUE(cell_shows(2, 1, 'c', 15));

    set_text_position(25, 80);
    // Filling the last cell wraps at once, without waiting for another character, so the screen
    // scrolls and the Q ends up in row 24.
    output_text("Q");
    EXPECT_TRUE(cell_shows(24, 80, 'Q', 15));
    EXPECT_EQ(text_row(), 25);
}

TEST_F(TextScreenTest, TextFromFilesShowsEveryByteAsItsGlyphAndNeverScrolls) {
    set_text_position(1, 1);
    output_text("top");
    const auto pixels = framebuffer.pixels;

    // Control bytes at the last row's end: drawn, never obeyed, and cut at
    // column 80 instead of wrapping onto a row that would scroll.
    const std::string bytes = "\n\r\b\t\x07\x1B\x7F\n\n\n\n\n";
    set_text_position(25, 75);
    output_glyphs(bytes.c_str());
    // Columns 75 to 80 take the first six of the twelve bytes; the rest are cut off.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(cell_shows(25, 75 + i, static_cast<uint8_t>(bytes[i]), 15)) << i;
    EXPECT_EQ(text_row(), 25);
    EXPECT_TRUE(cell_shows(1, 1, 't', 15)) << "nothing moved up";
    // Index of the first pixel of row 25; everything before it must equal the copy taken before
    // the control bytes were printed.
    const size_t last_row = static_cast<size_t>(24 * 14 * 640);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + last_row, framebuffer.pixels.begin()));

    // On the text screen of start-up the control bytes go out as blanks.
    set_video_mode(video_mode_at_start_up);
    output_glyphs("a\nb\x1B[2Jc");
    // The line feed and the escape byte each become one blank, which leaves "[2J" as plain
    // characters that a terminal does not act on.
    EXPECT_EQ(host().stdout_text(), "a b [2Jc");
}

TEST_F(TextScreenTest, TwoColourModeUsesEightPixelRows) {
    start(adapter_cga);
    set_text_colour(14);
    set_text_position(25, 1);
    output_text("\xDB");
    // Row 25 starts at 24 * 8 = 192 and ends at 199, the last line of a 200-line screen. Text
    // colour 14 comes out as 1 here.
    for (int y = 192; y < 200; ++y) EXPECT_EQ(framebuffer.at(3, y), 1);
    EXPECT_EQ(framebuffer.at(3, 191), 0);
}

TEST_F(TextScreenTest, StartUpTextModeWritesToStandardOutput) {
    set_video_mode(video_mode_at_start_up);
    const auto pixels = framebuffer.pixels;
    output_text("Graphics capable Video Adapter required ... SORRY\n");
    EXPECT_EQ(host().stdout_text(), "Graphics capable Video Adapter required ... SORRY\n");
    EXPECT_EQ(framebuffer.pixels, pixels);

    set_video_mode(video_mode_640x350_16_colours);
    output_text("x");
    // The message is 50 characters long with its line feed, so an unchanged size shows that the
    // "x" did not go to standard output.
    EXPECT_EQ(host().stdout_text().size(), 50u);
}

TEST_F(TextScreenTest, ModeChangeResetsTheTextColourToTheHighest) {
    set_text_colour(3);
    set_video_mode(video_mode_640x350_16_colours);
    set_text_position(1, 1);
    output_text("\xDB");
    EXPECT_EQ(framebuffer.at(0, 0), 15);
    set_text_colour(40);
    // 40 lies above the highest colour and must print as 15; keeping just its low four bits would
    // give 8. The block goes to column 2, hence x 8 below.
    output_text("\xDB");
    EXPECT_EQ(framebuffer.at(8, 0), 15);
}

}  // namespace
