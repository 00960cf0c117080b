#include <cmath>
#include <cstring>
#include <functional>

#include "game/falling_piece.h"
#include "game/pieces.h"
#include "headless_fixture.h"

namespace {
// Leaves the generator at the first state from which `fits` holds.
void state_where(const std::function<bool()>& fits) {
    for (uint32_t s = 1;; ++s) {
        set_random_state(s);
        if (fits()) {
            set_random_state(s);
            return;
        }
    }
}

int blocks_of(const PieceDef& p) {
    int n = 0;
    for (const char* row : p.shape)
        for (int k = 0; k < 4; ++k) n += row[k] == '1';
    return n;
}
}  // namespace

TEST(PieceCatalogue, RowsAreAsTabled) {
    struct Row { const char* name; int16_t colour, weight, span; int blocks; };
    const Row rows[piece_count] = {
        {"ZZ Topper", 1, 6, 0, 6},   {"ZZ Tapper", 2, 6, 0, 6},   {"  Lefty  ", 3, 7, 0, 5},
        {"Lefty Jr ", 3, 9, 1, 4},   {" Righty  ", 3, 7, 0, 5},   {"Righty Jr", 3, 9, 1, 4},
        {"Big Daddy", 5, 4, -1, 16}, {"Big Momma", 5, 6, -1, 9},  {"Tiny Bix ", 5, 8, -1, 4},
        {"Mini Zorb", 5, 8, 2, 2},   {"Fan Blade", 6, 5, 0, 4},   {"Fan Blade", 7, 5, 0, 4},
        {" Tee-off ", 8, 7, 0, 5},   {" Tee-off ", 9, 7, 0, 5},   {"Grand Rod", 10, 5, 0, 8},
        {"   Rod   ", 10, 10, 0, 4}, {" Rod Jr. ", 10, 10, 1, 3}, {" Bucket  ", 11, 5, 0, 6},
        {" Tekcub  ", 11, 5, 0, 6},  {" Zag-Zig ", 12, 4, 0, 6},  {" Zig-Zag ", 13, 4, 0, 6},
        {" Bender  ", 14, 4, 1, 5},  {"Baby Bend", 14, 6, 2, 3},  {"See Thru ", 0, 1, -1, 5},
    };
    for (int i = 0; i < piece_count; ++i) {
        const PieceDef& p = piece_catalogue[i];
        SCOPED_TRACE(i);
        EXPECT_STREQ(p.name, rows[i].name);
        EXPECT_EQ(std::strlen(p.name), 9u);
        EXPECT_EQ(p.colour, rows[i].colour);
        EXPECT_EQ(p.weight, rows[i].weight);
        EXPECT_EQ(p.rotation_span, rows[i].span);
        EXPECT_EQ(blocks_of(p), rows[i].blocks);
        if (p.rotation_span >= 0) {
            const int n = 4 - p.rotation_span;
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    if (r >= n || k >= n) {
                        EXPECT_NE(p.shape[r][k], '1') << "block outside the turning square";
                    }
        }
    }
    EXPECT_EQ(sum_of_weights(), 148);
}

TEST(PieceCatalogue, ShapesAsDrawn) {
    // Spot checks of shapes whose block counts could hide a misplaced cell.
    const char* const zag[4] = {" 11 ", "  1 ", "  1 ", "  11"};
    const char* const see_thru[4] = {" 1  ", "111 ", " 1  ", "    "};
    const char* const bender[4] = {"111 ", "  1 ", "  1 ", "    "};
    for (int r = 0; r < 4; ++r) {
        EXPECT_STREQ(piece_catalogue[19].shape[r], zag[r]);
        EXPECT_STREQ(piece_catalogue[23].shape[r], see_thru[r]);
        EXPECT_STREQ(piece_catalogue[21].shape[r], bender[r]);
    }
}

class AdvancePieceTest : public HeadlessTest {};

TEST_F(AdvancePieceTest, WeightedDrawPicksTheSmallestIndexReachingTheRoll) {
    struct Case { int16_t roll; int16_t next; };
    for (Case c : {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{11, 1}, Case{12, 2}, Case{146, 22}, Case{147, 23}}) {
        state_where([&] { return random_below(148) == c.roll; });
        game.next_piece = 0;
        advance_piece();
        EXPECT_EQ(game.next_piece, c.next) << "roll " << c.roll;
    }
}

TEST_F(AdvancePieceTest, CurrentPieceFillsTheWholeMatrix) {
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
        double expected = draws * piece_catalogue[i].weight / 148.0;
        EXPECT_NEAR(counts[i], expected, 5 * std::sqrt(expected) + 5) << "piece " << i;
    }
}
