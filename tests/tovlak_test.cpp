// The Tovlak packs the run of blocks it meets into the nearest gap of its row.
#include <gtest/gtest.h>

#include "action/image_drawing.h"
#include "action/tovlak.h"
#include "action_fixture.h"
#include "game/constants.h"
#include "platform/speaker.h"

class TovlakTest : public ActionTest {};

TEST_F(TovlakTest, PushesTheRunItMeetsIntoTheNearestGap) {
    struct Case { const char* before; const char* after; };
    const Case cases[] = {
        {"X..AB..", "XAB...."},   // the run A B closes the gap against X
        {"...A", "A..."},         // against the left edge
        {"..A$B", "..A$B"},       // a super block in the way: nothing moves
        {"..$", "..$"},           // a super block met directly
        {"XXXX", "XXXX"},         // no gap at all
        {".A.B", ".AB."},         // only the nearest gap closes
        {"A.BC.D", "A.BCD."},
        {"", ""},                 // an empty row: nothing happens
    };
    for (const Case& c : cases) {
        SetUp();
        std::string before = c.before, after = c.after;
        for (auto* s : {&before, &after})
            for (char& ch : *s) ch = ch == 'X' ? 'G' : ch == '$' ? 'e' : ch;
        set_row(6, before);
        set_row(5, "CCCCCCC");  // neighbour rows stay as they are
        enter_at_row(6);
        EXPECT_EQ(run_tovlak(), -1);
        EXPECT_EQ(row_text(6, 8), after + std::string(8 - after.size(), '.')) << c.before;
        EXPECT_EQ(row_text(5, 8), "CCCCCCC.") << c.before;
        TearDown();
    }
}

TEST_F(TovlakTest, RCallsATovlakOnceWhileTovlaksAreInHand) {
    struct Case { int16_t in_hand, called; int presses; int16_t in_hand_after, called_after; size_t beeps; };
    const Case cases[] = {
        {2, 0, 1, 1, -1, 1},
        {2, 0, 2, 1, -1, 1},   // the second R finds a Tovlak already called
        {0, 0, 1, 0, 0, 0},    // none in hand
        {3, -1, 1, 3, -1, 0},  // already called from the play loop
    };
    for (const Case& c : cases) {
        SetUp();
        game.tovlaks_in_hand = c.in_hand;
        game.tovlak_called = c.called;
        for (int i = 0; i < c.presses; ++i) key_at_tick(i, i ? key_R : key_r);
        enter_at_row(3);
        run_tovlak();
        EXPECT_EQ(game.tovlaks_in_hand, c.in_hand_after);
        EXPECT_EQ(game.tovlak_called, c.called_after);
        size_t beeps = 0;
        for (double hz : host().tones()) beeps += hz > 0;
        EXPECT_EQ(beeps, c.beeps) << "in hand " << c.in_hand << ", presses " << c.presses;
        TearDown();
    }
}
