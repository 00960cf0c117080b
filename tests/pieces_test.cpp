/*
 * Checks the table of pieces and advance_piece, which turns the queued game.next_piece into the
 * current piece and draws a new one to follow. The catalogue test reads the table alone. The
 * others set up the game and the random generator, call advance_piece, and then read the results
 * from game, active_piece and the generator's state, so the order of the random draws is part of
 * what they hold fixed.
 */
#include <cmath>
#include <cstring>

#include "game/falling_piece.h"
#include "game/pieces.h"
#include "headless_fixture.h"

namespace {
// True when the blocks of the shape form one piece, each touching another
// by a side or a corner (the Fan Blades bend at a corner).
bool connected(const PieceDef& p) {
    // Cells are marked when pushed, not when popped, so each of the 16 enters the stack at most
    // once and the stack cannot overflow.
    bool seen[4][4] = {};
    int blocks = 0, reached = 0;
    int stack[16][2], top = 0;
    // Counts every block, but only the first one found starts the flood fill, as blocks++ == 0
    // holds just once.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            if (p.shape[r][k] == '1' && blocks++ == 0) {
                seen[r][k] = true;
                stack[top][0] = r;
                stack[top++][1] = k;
            }
    while (top > 0) {
        // r is initialised before k, so both read the entry that --top has just uncovered.
        const int r = stack[--top][0], k = stack[top][1];
        ++reached;
        for (int nr = r - 1; nr <= r + 1; ++nr)
            for (int nk = k - 1; nk <= k + 1; ++nk) {
                // The bounds tests must stay in front of the array reads. The cell itself is among
                // its nine neighbours and drops out as already seen.
                if (nr < 0 || nr > 3 || nk < 0 || nk > 3 || seen[nr][nk] || p.shape[nr][nk] != '1') continue;
                seen[nr][nk] = true;
                stack[top][0] = nr;
                stack[top++][1] = nk;
            }
    }
    // An empty shape does not count as connected.
    return blocks > 0 && reached == blocks;
}
}  // namespace

// What every entry must be for the game to draw, turn and name it; the
// entries themselves are held by the reference games' traces.
TEST(PieceCatalogue, EveryPieceIsOneShapeInsideItsTurningSquare) {
    int invisible = 0;
    for (const PieceDef& p : piece_catalogue) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(std::strlen(p.name), 9u) << "the status bar's field is 9 wide";
        for (const char* row : p.shape) {
            // ASSERT, because connected() and the loops below index four cells in every row.
            ASSERT_EQ(std::strlen(row), 4u);
            EXPECT_EQ(std::strspn(row, " 1"), 4u) << "cells are blanks or blocks: '" << row << "'";
        }
        EXPECT_TRUE(connected(p));
        EXPECT_GE(p.colour, 0);
        EXPECT_LE(p.colour, 15);
        invisible += p.colour == 0;
        EXPECT_GT(p.weight, 0) << "a piece that is never drawn";
        EXPECT_GE(p.rotation_span, -1);
        EXPECT_LE(p.rotation_span, 2) << "a square of one cell does not turn";
        if (p.rotation_span >= 0) {
            // The square sits in the top left corner: a span of 0 gives 4 by 4 cells, 1 gives 3 by
            // 3, and 2 gives 2 by 2. Pieces with -1 skip this check.
            const int n = 4 - p.rotation_span;
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k) {
                    if (r >= n || k >= n) {
                        EXPECT_NE(p.shape[r][k], '1') << "block outside the turning square";
                    }
                }
        }
    }
    EXPECT_EQ(invisible, 1) << "only See Thru has colour 0, drawn as a white flash";
    // The last place matters: a game's first piece is drawn from all entries but the last, which
    // keeps this one from opening a game.
    EXPECT_STREQ(piece_catalogue[piece_count - 1].name, "See Thru ");
    EXPECT_EQ(sum_of_weights(), 148) << "the draw of the next piece rolls 1 to 148";
}

class AdvancePieceTest : public HeadlessTest {};

TEST_F(AdvancePieceTest, WeightedDrawPicksTheSmallestIndexReachingTheRoll) {
    struct Case { int16_t roll; int16_t next; };
    // random_below counts from 0, so roll 5 is the sixth value and still falls to piece 0, while 6
    // to 11 belong to piece 1. The last piece has only roll 147, a weight of 1.
    for (Case c : {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{11, 1}, Case{12, 2}, Case{146, 22}, Case{147, 23}}) {
        state_where([&] { return random_below(148) == c.roll; });
        game.next_piece = 0;
        advance_piece();
        EXPECT_EQ(game.next_piece, c.next) << "roll " << c.roll;
    }
}

TEST_F(AdvancePieceTest, CurrentPieceFillsTheWholeMatrix) {
    // Stale values that fit neither a block (-1) nor a blank (0), so a cell that advance_piece
    // fails to write shows up.
    for (auto& row : active_piece.matrix)
        for (auto& v : row) v = 7;
    game.next_piece = 9;  // Mini Zorb
    advance_piece();
    EXPECT_EQ(game.piece_blocks, 2);
    EXPECT_EQ(game.piece_colour, 5);
    EXPECT_EQ(active_piece.rotation_span, 2);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(active_piece.matrix[r][k], (k == 1 && r < 2) ? -1 : 0) << r << "," << k;
    // Has to be set again, since the call above drew a new next piece. The 16 blocks below also
    // show that the count starts afresh and is not added to the earlier 2.
    game.next_piece = 6;
    advance_piece();
    EXPECT_EQ(game.piece_blocks, 16);
}

TEST_F(AdvancePieceTest, SuperRollFromLevelFiveOnly) {
    struct Case { int16_t level; int16_t demo; int16_t piece; bool super_roll; int steps; int16_t colour; };
    const Case cases[] = {
        {4, 0, 2, true, 1, 3},     // no super roll below level 5
        {5, 0, 2, true, 2, -3},    // roll 0 or 1 makes a super piece
        {5, 0, 2, false, 2, 3},
        {5, -1, 2, true, 2, 3},    // drawn but ignored in demo mode
        {7, 0, 23, true, 2, 0},    // See Thru stays colour 0
    };
    for (const Case& c : cases) {
        game.level = c.level;
        game.demo_mode = c.demo;
        // Repeats the draws in advance_piece's own order, first the next piece and then the super
        // roll, to find a state where the second comes out as the case wants.
        state_where([&] {
            random_below(148);
            return (random_below(100) < 2) == c.super_roll;
        });
        game.next_piece = c.piece;
        uint32_t before = random_state();
        advance_piece();
        EXPECT_EQ(game.piece_colour, c.colour) << "level " << c.level;
        // The generator moved exactly `steps` times.
        uint32_t after = random_state();
        // Goes back to the state before the call and steps forward by hand; both ways must end in
        // the same state. An added or dropped draw would shift every later roll of a recorded
        // game.
        set_random_state(before);
        for (int i = 0; i < c.steps; ++i) next_random();
        EXPECT_EQ(after, random_state()) << "level " << c.level;
    }
}

TEST_F(AdvancePieceTest, DrawsFollowTheWeights) {
    int counts[piece_count] = {};
    const int draws = 148 * 400;
    for (int i = 0; i < draws; ++i) {
        advance_piece();
        ++counts[game.next_piece];
    }
    for (int i = 0; i < piece_count; ++i) {
        // 59200 draws make 400 for each unit of weight. For a weight of 1 the tolerance is 5 * 20
        // + 5 = 105, so a count from 295 to 505 passes.
        double expected = draws * piece_catalogue[i].weight / 148.0;
        EXPECT_NEAR(counts[i], expected, 5 * std::sqrt(expected) + 5) << "piece " << i;
    }
}
