// Drawing that only counts must charge exactly the pixels the drawing
// writes, figure by figure, wherever the figure lies, and write none.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "host/drawing_cost.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "host/framebuffer.h"
#include "platform/text_screen.h"

namespace {

// One entry of the figure table. The name is printed when a check fails, and draw uses the global
// cursor, colour and arena, so what it charges can depend on the state it starts from.
struct Figure {
    const char* name;
    std::function<void()> draw;
};

// The start point has to be set first, since line_to draws from the current position. The
// arguments are narrowed to 16 bits, so callers keep them within -32768 to 32767.
void line(int x0, int y0, int x1, int y1) {
    move_to(static_cast<int16_t>(x0), static_cast<int16_t>(y0));
    line_to(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
}

// Row comes before column here, the reverse of the x, y order used by line.
void text_at(int row, int column, const char* text) {
    set_text_position(static_cast<int16_t>(row), static_cast<int16_t>(column));
    output_text(text);
}

// Long enough to wrap more than once: from column 70 of an 80-column row, 11 letters fit on the
// first row, 80 on each of the next two, and 29 remain.
const std::string long_text(200, 'W');

// Figures on the screen, across each edge, off it, degenerate and huge.
const std::vector<Figure> figures = {
    {"line", [] { line(0, 0, 5, 2); }},
    {"steep line", [] { line(100, 10, 103, 300); }},
    {"point line", [] { line(7, 7, 7, 7); }},
    {"horizontal line across both sides", [] { line(-50, 100, 700, 100); }},
    {"vertical line across top and bottom", [] { line(30, -40, 30, 400); }},
    {"line leaving at the bottom right", [] { line(600, 300, 700, 420); }},
    {"line entering at the top left", [] { line(-30, -10, 40, 90); }},
    {"line off the screen", [] { line(-5, -5, -1, -20); }},
    {"line below the screen", [] { line(10, 360, 200, 380); }},
    {"line corner to corner of the range", [] { line(-32768, -32768, 32767, 32767); }},
    {"solid box", [] { draw_rectangle(fill_solid, 10, 20, 40, 35); }},
    {"border box", [] { draw_rectangle(fill_border, 40, 35, 10, 20); }},
    {"thin border box", [] { draw_rectangle(fill_border, 10, 20, 12, 60); }},
    {"flat border box", [] { draw_rectangle(fill_border, 10, 20, 60, 21); }},
    {"solid box across the left", [] { draw_rectangle(fill_solid, -20, 5, 20, 15); }},
    {"border box across the top", [] { draw_rectangle(fill_border, 5, -20, 50, 15); }},
    {"border box across the right", [] { draw_rectangle(fill_border, 600, 5, 700, 40); }},
    {"border box across the bottom", [] { draw_rectangle(fill_border, 5, 300, 50, 400); }},
    {"border box round the screen", [] { draw_rectangle(fill_border, -1000, -1000, 2000, 2000); }},
    {"border box with one side on the screen", [] { draw_rectangle(fill_border, -100, -100, 20, 2000); }},
    {"solid box round the screen", [] { draw_rectangle(fill_solid, -32768, -32768, 32767, 32767); }},
    {"box off the screen", [] { draw_rectangle(fill_solid, 700, 10, 800, 20); }},
    {"solid ellipse", [] { draw_ellipse(fill_solid, 100, 100, 140, 120); }},
    {"ellipse outline", [] { draw_ellipse(fill_border, 100, 100, 141, 131); }},
    {"ellipse across a corner", [] { draw_ellipse(fill_border, -20, -10, 30, 25); }},
    {"flat ellipse", [] { draw_ellipse(fill_solid, 10, 10, 10, 50); }},
    {"pixel", [] { set_pixel(639, 0); }},
    {"pixel off the screen", [] { set_pixel(640, 5); }},
    {"clear screen", [] { clear_screen(0); }},
    {"text", [] { text_at(3, 5, "Score: 1234"); }},
    {"text with a new line", [] { text_at(3, 75, "abc\ndef"); }},
    {"text wrapping past column 80", [] { text_at(10, 70, long_text.c_str()); }},
    {"text scrolling the screen", [] { text_at(25, 79, "wxyz\nlast"); }},
    {"text below the last row", [] { text_at(40, 1, "hidden"); }},
    {"text left of column 1", [] { text_at(2, -3, "ab"); }},
    // A piece's blocks as the game draws them, all at once when only
    // counting, at every place in and around the arena; the arena redrawn
    // with plain and super blocks.
    {"a piece's blocks in and around the arena",
     [] {
         // Any value other than 0 is a block. The seven blocks touch all four rows and all four
         // columns, so each edge of the matrix crosses the arena's border at some position.
         const int16_t piece[4][4] = {{-1, -1, 0, 0}, {0, -1, 0, 0}, {0, -1, -1, -1}, {0, 0, 0, -1}};
         // Columns go -4, -1, 2 and so on up to 35. Where count_matrix_blocks returns false the
         // blocks are drawn singly, so its one charge for the whole piece is compared with the sum
         // of the single ones.
         for (int16_t row = -4; row <= field_rows + 1; ++row)
             for (int16_t col = -4; col <= 36; col += 3)
                 if (!count_matrix_blocks(row, col, piece))
                     for (int16_t r = 0; r < 4; ++r)
                         for (int16_t k = 0; k < 4; ++k)
                             if (piece[r][k] != 0)
                                 draw_block(static_cast<int16_t>(row + r), static_cast<int16_t>(col + k));
     }},
    {"the arena redrawn",
     [] {
         clear_arena();
         // A fixed mixture of cells: row 1, column 5 gives 7 + 15 = 22, a multiple of 11, so -5;
         // row 1, column 1 gives 10, so the plain value 2.
         for (int16_t r = 1; r <= field_rows; ++r)
             for (int16_t c = 1; c <= last_completable_column; ++c)
                 cell(r, c) = static_cast<int16_t>((r * 7 + c * 3) % 11 == 0 ? -5 : (r + c) % 16);
         redraw_arena();
         // Emptied again because WritesNoPixel runs the figures one after another without a
         // restart, and these cells would carry over into the next one.
         clear_arena();
     }},
    // Completed columns drained away, each pass of a plain one counted at
    // once, the passes that move a super block block by block.
    {"columns drained, one with a super block",
     [] {
         clear_arena();
         // Adding 1 keeps the plain values above zero, even where the remainder is 0 as in row 15
         // of column 2, so both columns are filled without a gap. Row 9 of column 5 holds the one
         // negative cell.
         for (int16_t r = 1; r <= field_rows; ++r) {
             cell(r, 2) = static_cast<int16_t>(1 + r % 15);
             cell(r, 5) = static_cast<int16_t>(r == 9 ? -3 : 1 + r % 7);
         }
         // Global game state, set to fixed values so that the drain does not depend on which
         // figure ran before.
         game.level = 1;
         game.columns_to_fill = 5;
         settle_columns();
         clear_arena();
     }},
    {"glyphs up to column 80",
     [] {
         // Eight bytes for the six columns from 75 to 80, with a new line and an escape sequence
         // among them, so both the right edge and the control bytes are put to the test.
         set_text_position(5, 75);
         output_glyphs("a\nb\x1B[2Jc");
     }},
};

class CountingOnly : public HeadlessTest, public ::testing::WithParamInterface<int16_t> {
protected:
    void SetUp() override { start(GetParam()); }
    // Counting is a global switch that may still point at this fixture's clock_, so it is turned
    // off before the fixture goes away, even when a test stopped early.
    void TearDown() override {
        set_counting_only(false);
        HeadlessTest::TearDown();
    }

    // Drawn, counted with the host charged, or counted with a clock of
    // the verifier's kind charged directly (the text the host is told of).
    enum class Mode { drawn, counted, counted_on_a_clock };
    void count(Mode mode) {
        set_counting_only(mode != Mode::drawn, mode == Mode::counted_on_a_clock ? &clock_ : nullptr);
    }
    // The sum lets one expression serve all three modes, wherever a charge landed. Callers use
    // only the difference between two readings, so earlier charges do no harm.
    int64_t pixels_charged() { return host().pixels_charged() + clock_.pixels_charged(); }

    // The pixels one figure charges from a fresh start.
    int64_t charged(const Figure& f, Mode mode) {
        // The restart comes before the first reading, so anything it charges is left out of the
        // result. It also has to run with counting off, which is why counting is ended below
        // before returning.
        start(GetParam());
        clock_ = {};
        count(mode);
        const int64_t before = pixels_charged();
        f.draw();
        set_counting_only(false);
        return pixels_charged() - before;
    }

    tovlak::VirtualDrawingTime clock_;
};

TEST_P(CountingOnly, ChargesWhatEachFigureDraws) {
    // Real drawing gives the reference, and both ways of counting must match it.
    for (const Figure& f : figures) {
        const int64_t drawn = charged(f, Mode::drawn);
        EXPECT_EQ(charged(f, Mode::counted), drawn) << f.name;
        EXPECT_EQ(charged(f, Mode::counted_on_a_clock), drawn) << f.name;
    }
}

TEST_P(CountingOnly, WritesNoPixel) {
    // The grey box gives the picture some content that a stray clear or scroll would disturb. The
    // figures then use colour 12, so a stray pixel shows inside the box as well as outside it.
    set_colour(7);
    draw_rectangle(fill_solid, 100, 100, 300, 200);
    const std::vector<uint8_t> picture = framebuffer.pixels;
    set_counting_only(true);
    for (const Figure& f : figures) {
        set_colour(12);
        f.draw();
        EXPECT_EQ(framebuffer.pixels, picture) << f.name;
    }
    // The picture keeps its size through a change of mode.
    set_video_mode(game_video_mode());
    EXPECT_EQ(framebuffer.pixels.size(), static_cast<size_t>(framebuffer.width) * framebuffer.height);
    EXPECT_TRUE(counting_only());
    set_counting_only(false);
    EXPECT_FALSE(counting_only());
}

// Every line from one point to each point around it: both ends on the
// screen, where the count is worked out without walking the line.
TEST_P(CountingOnly, ChargesEveryLineOfTheNeighbourhood) {
    // Returns 91 x 91 = 8281 charges in a fixed order, so the vectors can be compared by position:
    // index (dy + 45) * 91 + dx + 45. Index 4140 is the single point where dx and dy are both 0.
    auto lengths = [&](Mode mode) {
        start(GetParam());
        count(mode);
        std::vector<int64_t> charged;
        for (int dy = -45; dy <= 45; ++dy)
            for (int dx = -45; dx <= 45; ++dx) {
                const int64_t before = pixels_charged();
                line(320, 100, 320 + dx, 100 + dy);
                charged.push_back(pixels_charged() - before);
            }
        set_counting_only(false);
        return charged;
    };
    const std::vector<int64_t> drawn = lengths(Mode::drawn);
    EXPECT_EQ(lengths(Mode::counted), drawn);
    EXPECT_EQ(lengths(Mode::counted_on_a_clock), drawn);
}

// Random figures of every kind anywhere in and around the screen, one
// after another, text cursor and all.
TEST_P(CountingOnly, ChargesRandomFiguresInAndAroundTheScreen) {
    auto run = [&](Mode mode) {
        start(GetParam());
        clock_ = {};
        count(mode);
        // Seeded anew in each run, so all three modes get the same sequence of figures and the
        // charges can be compared one by one.
        std::mt19937 random(2024);
        auto coordinate = [&](int low, int high) {
            return static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(random));
        };
        std::vector<int64_t> charged;
        for (int i = 0; i < 4000; ++i) {
            const bool far = i % 10 == 0;
            // The near ranges reach about 120 pixels past each side of a 640 by 350 screen: -120
            // to 760 across and -120 to 470 down.
            auto x = [&] { return far ? coordinate(-32768, 32767) : coordinate(-120, 760); };
            auto y = [&] { return far ? coordinate(-32768, 32767) : coordinate(-120, 470); };
            const int16_t fill = i % 2 ? fill_solid : fill_border;
            const int64_t before = pixels_charged();
            switch (i % 6) {
            case 0: move_to(x(), y()); line_to(x(), y()); break;
            case 1: draw_rectangle(fill, x(), y(), x(), y()); break;
            case 2: draw_ellipse(fill, coordinate(-120, 760), coordinate(-120, 470), coordinate(-120, 760),
                                 coordinate(-120, 470)); break;
            case 3: set_pixel(x(), y()); break;
            // Rows and columns run a little past each edge of the text screen, and the new line at
            // the end can scroll it when the text lands at the bottom.
            case 4: set_text_position(coordinate(-2, 27), coordinate(-2, 82)); output_text("Tovs: 12\n"); break;
            case 5: set_text_position(coordinate(-2, 27), coordinate(-2, 82)); output_glyphs("NAME"); break;
            }
            // One charge for each figure, so the index of a mismatch is i, and i % 6 tells its
            // kind. Nothing is restarted inside the loop, so an error in the state left behind can
            // also show in later figures.
            charged.push_back(pixels_charged() - before);
        }
        set_counting_only(false);
        return charged;
    };
    const std::vector<int64_t> drawn = run(Mode::drawn);
    EXPECT_EQ(run(Mode::counted), drawn);
    EXPECT_EQ(run(Mode::counted_on_a_clock), drawn);
}

// Runs each test above once per adapter. The name function calls every value but adapter_vga
// "cga", so a third adapter needs a name of its own: GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Adapters, CountingOnly, ::testing::Values(adapter_vga, adapter_cga),
                         [](const auto& info) { return info.param == adapter_vga ? "vga" : "cga"; });

}  // namespace
