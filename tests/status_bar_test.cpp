/*
 * Draws the status frame on the headless screen, then reads cells back by row and column, both
 * counted from 1, to check labels, values and colours. SetUp draws the frame first because the
 * values go into the gaps between its labels. The tests hand values over through the shared game
 * state, so a field must be set before the call that shows it.
 */
#include "game/pieces.h"
#include "headless_fixture.h"
#include "platform/text_screen.h"
#include "screen_text.h"
#include "screens/status_bar.h"

namespace {
class StatusBarTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        set_text_colour(15);
        draw_status_frame();
    }
};

// Converts nothing: the bytes are already screen codes, and the std::string result lets + join the
// pieces.
std::string cp437(const char* bytes) { return bytes; }
}  // namespace

TEST_F(StatusBarTest, FrameLinesStandInTheirRows) {
    EXPECT_EQ(text_at(1, 1, 80),
              "  T O V L A K      HIGH Score:           Score:          Level:      Tovs:      ");
    EXPECT_EQ(text_at(2, 1, 80), cp437("\xC9") + std::string(39, '\xCD') + "\xD1" + std::string(39, '\xCD'));
    // The \xCF lands in column 41, after 9 + 24 + 1 + 6 = 40 characters, the same column as the
    // \xD1 of row 2.
    EXPECT_EQ(text_at(24, 1, 80), cp437("\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5") + "     column(s) to fill  " +
                                      "\xC6" + std::string(6, '\xCD') + "\xCF" + std::string(18, '\xCD') + "\xB5" +
                                      std::string(13, ' ') + "\xC6" + std::string(6, '\xCD'));
    EXPECT_EQ(text_colour_at(1, 3), 15);
    // The arena's pixel area between row 2 and the bottom line stays empty.
    int lit = 0;
    for (int y = 2 * 14; y < 23 * 14; ++y)
        for (int x = 0; x < 640; ++x) lit += framebuffer.at(x, y) != 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(StatusBarTest, ValuesInTheirFieldsAndColours) {
    game.high_score = 123456;
    game.score = 7890;
    game.level = 12;
    game.tovlaks_in_hand = 10;
    game.columns_to_fill = 3;
    show_status();
    EXPECT_EQ(text_at(1, 32, 10), "123456    ");
    EXPECT_EQ(text_at(1, 49, 9), "7890     ");
    EXPECT_EQ(text_at(1, 65, 5), "12   ");
    EXPECT_EQ(text_at(1, 76, 5), "10   ");
    EXPECT_EQ(text_at(24, 10, 6), "   3 c") << "right-aligned in columns 11 to 13";
    EXPECT_EQ(text_colour_at(1, 32), 14);
    EXPECT_EQ(text_colour_at(1, 49), 14);
    EXPECT_EQ(text_colour_at(24, 13), 14);
    EXPECT_EQ(text_colour_at(1, 76), 15);

    game.tovlaks_in_hand = 9;
    game.columns_to_fill = -1;
    show_status();
    EXPECT_EQ(text_at(1, 76, 2), "9 ") << "the trailing blank covers the stale digit";
    EXPECT_EQ(text_at(24, 11, 3), " -1");

    game.score = 123456789;
    show_status();
    // The gap runs from column 49 to 57, so nine digits are the most that fit before the label in
    // column 58.
    EXPECT_EQ(text_at(1, 49, 15), "123456789Level:");
}

TEST_F(StatusBarTest, NextPieceNameInItsColourWhiteForSeeThru) {
    for (int16_t i : {int16_t{2}, int16_t{14}, int16_t{23}}) {
        game.next_piece = i;
        show_next_piece_name();
        EXPECT_EQ(text_at(24, 63, 9), piece_catalogue[i].name);
        EXPECT_EQ(text_at(24, 60, 1), "\xB5");
        EXPECT_EQ(text_at(24, 74, 1), "\xC6");
        // Takes the first nonzero colour among the name's nine cells, so a blank cell does not
        // decide the result.
        int colour = 0;
        for (int c = 63; c < 72 && !colour; ++c) colour = text_colour_at(24, c);
        EXPECT_EQ(colour, piece_catalogue[i].colour > 0 ? piece_catalogue[i].colour : 15) << piece_catalogue[i].name;
    }
}

TEST_F(StatusBarTest, TwoColourModeShowsTheSameText) {
    start(adapter_cga);
    set_text_colour(15);
    draw_status_frame();
    game.score = 42;
    show_status();
    EXPECT_EQ(text_at(1, 42, 10), "Score: 42 ");
    EXPECT_EQ(text_at(24, 15, 17), "column(s) to fill");
    // With two colours the only ink is 1, where the 16-colour test finds 14 in this cell.
    EXPECT_EQ(text_colour_at(1, 49), 1);
}
