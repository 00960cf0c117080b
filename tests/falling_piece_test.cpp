/*
 * Checks how the current piece senses its neighbours, lands, scores, is drawn, waits and turns.
 * Each test loads a catalogue piece into the shared globals game and active_piece, sets field
 * cells where it needs them, then calls step_piece or rotate_piece and reads back flags, cells,
 * score or pixels. Pieces travel left, so landing means meeting a block or the field's edge in the
 * next lower column. Field rows and columns count from 1, a piece's own matrix from 0.
 */
#include "game/constants.h"
#include "game/falling_piece.h"
#include "game/pieces.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "screen_pixels.h"

namespace {
class FallingPieceTest : public HeadlessTest {
protected:
    // Makes catalogue piece `index` current at (row, col).
    static void make_current(int16_t index, int16_t row, int16_t col) {
        // The index goes in through next_piece because advance_piece makes that one current. Row
        // and column are set last, so that they stand whatever advance_piece does.
        game.next_piece = index;
        advance_piece();
        game.piece_row = row;
        game.piece_col = col;
    }
    // Takes at most four rows of at least four characters each. Only the matrix changes: rows not
    // given and the piece's other fields stay as they were.
    static void set_matrix(std::initializer_list<const char*> rows) {
        int r = 0;
        for (const char* text : rows) {
            for (int k = 0; k < 4; ++k) active_piece.matrix[r][k] = text[k] == '1' ? -1 : 0;
            ++r;
        }
    }
    static std::string matrix_text() {
        std::string s;
        for (auto& row : active_piece.matrix) {
            for (int16_t v : row) s += v ? '1' : ' ';
            s += '|';
        }
        return s;
    }
};
}  // namespace

TEST_F(FallingPieceTest, FlagsDescribeTheCellsOneColumnLeft) {
    // Mini Zorb: blocks in cell 1 of rows 0 and 1, so at (5, 2) it stands on
    // (5, 3) and (6, 3) and looks at column 2.
    struct Case { const char* what; int16_t row, col, block_r, block_c; int16_t rest, above, below; };
    // A block_r of 0 places no block. The field's edges count as taken: from row 1 the up-left
    // cell would be in row 0, and at row 14 the lower block stands in row 15, so its down-left
    // cell would be in row 16.
    const Case cases[] = {
        {"open field", 5, 2, 0, 0, 0, 0, 0},
        {"block left of the lower block, down-left of the upper", 5, 2, 6, 2, rest_landed, 0, -1},
        {"block left of the upper block, up-left of the lower", 5, 2, 5, 2, rest_landed, -1, 0},
        {"block up-left only", 5, 2, 4, 2, 0, -1, 0},
        {"block down-left only", 5, 2, 7, 2, 0, 0, -1},
        {"top row", 1, 2, 0, 0, 0, -1, 0},
        {"bottom row", 14, 2, 0, 0, 0, 0, -1},
        {"column 1 lands on nothing", 5, 0, 0, 0, rest_landed, 0, 0},
        {"right of the screen", 5, entry_column, 0, 0, rest_moving, 0, 0},
    };
    for (const Case& c : cases) {
        clear_arena();
        make_current(9, c.row, c.col);
        if (c.block_r) cell(c.block_r, c.block_c) = 4;
        // Slamming skips the pace wait, so the step reads no clock.
        game.slamming = -1;
        step_piece(game.piece_colour);
        EXPECT_EQ(game.rest_state, c.rest) << c.what;
        EXPECT_EQ(game.blocked_above, c.above) << c.what;
        EXPECT_EQ(game.blocked_below, c.below) << c.what;
    }
}

TEST_F(FallingPieceTest, LandingStoresThePieceAndScoresByLevel) {
    // col puts the piece's leftmost block in column 1, where it must land.
    struct Case { int16_t piece, col, level, colour; int32_t points; };
    for (Case c : {Case{2, 0, 3, 3, 65}, Case{6, 1, 1, 5, 176}, Case{2, 0, 6, -3, 80}}) {
        clear_arena();
        game.score = 1000;
        game.level = c.level;
        make_current(c.piece, 3, c.col);
        // Set after make_current, so that the case's colour replaces the piece's own.
        game.piece_colour = c.colour;
        game.slamming = -1;
        step_piece(game.piece_colour);
        EXPECT_EQ(game.rest_state, rest_landed);
        EXPECT_EQ(game.score, 1000 + c.points) << "piece " << c.piece << " level " << c.level;
        int stored = 0;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                if (active_piece.matrix[r][k]) {
                    // The sign is stored too: a super piece of colour -3 leaves -3 in its cells.
                    EXPECT_EQ(cell(3 + r, c.col + k), c.colour);
                    ++stored;
                }
        EXPECT_EQ(stored, game.piece_blocks);
    }
}

TEST_F(FallingPieceTest, PiecesAreDrawnPlainSuperOrOnlyAtColumnNineteen) {
    make_current(8, 5, 10);  // Tiny Bix: rows 1-2, cells 1-2
    game.slamming = -1;
    step_piece(5);
    EXPECT_EQ(cell_pixel(6, 11), 5);
    EXPECT_EQ(cell_pixel(7, 12), 5);
    erase_piece();
    EXPECT_EQ(lit_pixels(), 0);

    step_piece(-5);
    // The top left corner of cell (6, 11): ten cells lie to its left and five above it, as both
    // counts start at 1.
    const int x0 = 10 * geometry.cell_width, y0 = geometry.arena_top + 5 * geometry.cell_height;
    EXPECT_EQ(framebuffer.at(x0 + 1, y0 + 1), 5);
    EXPECT_EQ(framebuffer.at(x0 + 2, y0 + 2), 15) << "super mark";
    erase_piece();
    EXPECT_EQ(lit_pixels(), 0);

    make_current(23, 5, 18);  // See Thru: cells 0-2, so its blocks cover columns 18 to 20
    step_piece(0);
    EXPECT_EQ(cell_pixel(6, 19), 15);
    EXPECT_EQ(cell_pixel(5, 19), 15);
    EXPECT_EQ(cell_pixel(6, 18), 0);
    EXPECT_EQ(cell_pixel(6, 20), 0);
}

TEST_F(FallingPieceTest, SeeThruLandsAsWhiteBlocks) {
    // Colour 0 can't be stored as it is, since a cell of 0 is empty. The block at (6, 1) stops the
    // piece's leftmost block at (6, 2).
    make_current(23, 5, 0);
    game.piece_col = 2;  // blocks at (5, 3), (6, 2) to (6, 4), (7, 3)
    cell(6, 1) = 3;
    game.slamming = -1;
    step_piece(0);
    ASSERT_EQ(game.rest_state, rest_landed);
    EXPECT_EQ(cell(6, 2), 15);
    EXPECT_EQ(cell(5, 3), 15);
    EXPECT_EQ(cell_pixel(6, 2), 15);
    EXPECT_EQ(cell_pixel(7, 3), 15);
}

TEST_F(FallingPieceTest, PaceWaitOnlyWithoutSlamming) {
    game.level = 1;
    make_current(9, 5, 20);
    game.slamming = -1;
    game.pace_base = 12345;
    // Counted right before the step, so that a single clock reading inside it would show.
    uint64_t readings = clock_readings();
    step_piece(game.piece_colour);
    EXPECT_EQ(clock_readings(), readings) << "a slammed step reads no clock";
    EXPECT_EQ(game.pace_base, 12345);

    game.slamming = 0;
    int32_t before = elapsed_ms();
    step_piece(game.piece_colour);
    EXPECT_GE(game.pace_base, before);
    EXPECT_EQ(elapsed_ms() - game.pace_base, 140 + 1) << "the level 1 pace, to the first reading past it";
}

// In a square of n cells a block at (r, k) goes to (k, n - 1 - r). Smaller pieces turn in the top
// left corner of the matrix, not in all of its 4x4 cells.
TEST_F(FallingPieceTest, TurnsClockwiseInsideItsSquare) {
    struct Case { int16_t piece; const char* turned; };
    const Case cases[] = {
        {15, "    |    |1111|    |"},  // Rod
        {16, "    |111 |    |    |"},  // Rod Jr.
        {22, " 1  |11  |    |    |"},  // Baby Bend
        {21, "  1 |  1 |111 |    |"},  // Bender
    };
    for (const Case& c : cases) {
        clear_arena();
        make_current(c.piece, 5, 5);
        EXPECT_EQ(rotate_piece(5, 6), -1) << c.piece;
        EXPECT_EQ(matrix_text(), c.turned) << c.piece;
    }
}

TEST_F(FallingPieceTest, TurnNeedsTheWholeSquareInsideAndItsBlocksFree) {
    struct Case { const char* what; int16_t row, col, block_r, block_c; int16_t turned; };
    // A horizontal Rod Jr. (row 1 of its 3x3 square) turns into cell 1 of rows 0 to 2.
    const Case cases[] = {
        {"inside", 5, 5, 0, 0, -1},
        {"square above row 1", 0, 5, 0, 0, 0},
        {"square below row 15", 14, 5, 0, 0, 0},
        {"square left of column 1", 5, 0, 0, 0, 0},
        {"turned block on a taken cell", 5, 5, 5, 6, 0},
        {"taken cell the turned shape leaves free", 5, 5, 5, 5, -1},
    };
    for (const Case& c : cases) {
        clear_arena();
        make_current(16, c.row, c.col);
        // Has to follow make_current, which would load the catalogue shape over it.
        set_matrix({"    ", "111 ", "    ", "    "});
        if (c.block_r) cell(c.block_r, c.block_c) = 2;
        EXPECT_EQ(rotate_piece(c.row, c.col), c.turned) << c.what;
        EXPECT_EQ(matrix_text(), c.turned ? " 1  | 1  | 1  |    |" : "    |111 |    |    |") << c.what;
    }
}

TEST_F(FallingPieceTest, TurnErasesTheOldDrawingOnlyWhenItTurns) {
    make_current(15, 5, 8);  // Rod, drawn at (5, 8)
    set_colour(10);
    game.slamming = -1;
    step_piece(10);
    // The piece's column has moved on while its drawing still stands at column 8, so the erasing
    // must go by the position passed in, and piece_col must come back as 7.
    game.piece_col = 7;
    ASSERT_EQ(rotate_piece(5, 8), -1);
    EXPECT_EQ(lit_pixels(), 0) << "the drawing at the old position is gone";
    EXPECT_EQ(game.piece_col, 7);

    make_current(6, 5, 8);  // Big Daddy never turns
    step_piece(5);
    int lit = lit_pixels();
    // A refused turn must leave the drawing alone, or the piece would vanish from the screen.
    EXPECT_EQ(rotate_piece(5, 8), 0);
    EXPECT_EQ(lit_pixels(), lit);
}
