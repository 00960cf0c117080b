// The Bomber's explosion, on small arenas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "action/bomber.h"
#include "action_fixture.h"
#include "game/constants.h"

class BomberTest : public ActionTest {};

namespace {

// The cells a Bomber meeting the block at (r, c) acts on: those it clears,
// and those it may throw a block into. Column c - 1 is cleared only from
// c = 2; the rows two away take throws only inside rows 2 to 14.
struct Footprint {
    std::vector<std::pair<int, int>> cleared, thrown;
};
Footprint footprint(int r, int c) {
    Footprint f;
    for (int dr = -1; dr <= 1; ++dr) {
        if (c > 1) f.cleared.push_back({r + dr, c - 1});
        f.cleared.push_back({r + dr, c});
        if (dr != 0) f.cleared.push_back({r + dr, c + 1});
        f.thrown.push_back({r + dr, c + 2});
    }
    for (int k = c; k <= c + 1; ++k) {
        if (r > 3) f.thrown.push_back({r - 2, k});
        if (r < 12) f.thrown.push_back({r + 2, k});
    }
    return f;
}

bool holds(const std::vector<std::pair<int, int>>& cells, int r, int c) {
    return std::find(cells.begin(), cells.end(), std::pair<int, int>{r, c}) != cells.end();
}

}  // namespace

// Around the block it meets the Bomber clears its square and throws
// ordinary blocks into the cells two rows away and the column beyond, each
// with chance 40 in 100; one Bomber in about nine is a dud that changes
// nothing. Nothing else of the arena changes.
TEST_F(BomberTest, BomberClearsItsSquareAndThrowsBlocksAroundIt) {
    // (r, c): the block the Bomber meets; c = 0 is an empty row crossed.
    struct Case { int16_t r, c; };
    const Case cases[] = {{8, 5}, {4, 2}, {11, 9}, {3, 5}, {12, 5}, {1, 5},
                          {15, 5}, {8, 1}, {8, 0}, {1, 0}, {15, 0}};
    constexpr int runs = 200;
    int total = 0, duds = 0, throw_chances = 0, throws = 0;
    uint32_t state = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("bomber at (" + std::to_string(c.r) + ", " + std::to_string(c.c) + ")");
        const Footprint f = footprint(c.r, c.c);
        for (int run = 0; run < runs; ++run) {
            SetUp();
            // Blocks in the rows around (too few to complete a column), but
            // none in the cells that take throws and none in the Bomber's
            // row right of the block it meets.
            for (int16_t row = static_cast<int16_t>(std::max(1, c.r - 3)); row <= std::min<int>(field_rows, c.r + 3); ++row)
                for (int16_t col = 1; col <= c.c + 4; ++col)
                    if (!holds(f.thrown, row, col) && !(row == c.r && col > c.c))
                        cell(row, col) = static_cast<int16_t>(1 + (row + col) % 15);
            int16_t before[arena_rows][arena_columns];
            std::memcpy(before, arena, sizeof before);
            // A fresh state that enters at row r.
            for (;; state = state * 1103515245u + 12345u) {
                set_random_state(state);
                if (random_below(field_rows) + 1 == c.r) break;
            }
            set_random_state(state);
            state = state * 1103515245u + 12345u;
            run_bomber();

            const bool dud = std::memcmp(before, arena, sizeof before) == 0;
            ++total;
            duds += dud;
            for (int16_t row = 0; row < arena_rows; ++row)
                for (int16_t col = 0; col < arena_columns; ++col) {
                    const int16_t v = cell(row, col);
                    if (!dud && holds(f.cleared, row, col)) {
                        ASSERT_EQ(v, 0) << "cleared cell (" << row << ", " << col << ")";
                    } else if (!dud && holds(f.thrown, row, col) && col > 0) {
                        ASSERT_TRUE(v >= 0 && v <= 15) << "thrown cell (" << row << ", " << col << ") holds " << v;
                        ++throw_chances;
                        throws += v != 0;
                    } else {
                        ASSERT_EQ(v, before[row][col]) << "cell (" << row << ", " << col << ") changed";
                    }
                }
            TearDown();
        }
    }
    EXPECT_NEAR(duds, total * 11 / 100, 5 * std::sqrt(total * 0.11 * 0.89)) << "of " << total;
    EXPECT_NEAR(throws, throw_chances * 40 / 100, 5 * std::sqrt(throw_chances * 0.4 * 0.6)) << "of " << throw_chances;
}

// The dud roll's boundary, with the generator set so that the roll's draw
// is known: a draw of 10 or less is a dud that changes nothing and draws
// nothing more; from 11 the Bomber explodes.
TEST_F(BomberTest, ADrawOfTenIsADudAndElevenExplodes) {
    struct Case { int16_t draw; bool dud; };
    for (Case c : {Case{0, true}, Case{10, true}, Case{11, false}, Case{99, false}}) {
        SCOPED_TRACE(testing::Message() << "dud roll " << c.draw);
        SetUp();
        set_row(8, "AAAAA");  // the Bomber meets (8, 5)
        const uint32_t at_impact = state_where([&] { return random_below(100) == c.draw; });
        random_below(100);
        const uint32_t after_roll = random_state();
        // Every tick's poll sets the generator: the impact's roll is the
        // first draw after the last one.
        host().before_key_waiting = [&](uint64_t) { set_random_state(at_impact); };
        enter_at_row(8);
        int16_t before[arena_rows][arena_columns];
        std::memcpy(before, arena, sizeof before);
        run_bomber();
        const bool unchanged = std::memcmp(before, arena, sizeof before) == 0;
        EXPECT_EQ(unchanged, c.dud);
        EXPECT_EQ(random_state() == after_roll, c.dud) << "a dud draws nothing after its roll";
        if (!c.dud) {
            EXPECT_EQ(cell(8, 5), 0) << "the block it met is gone";
        }
        TearDown();
    }
}

namespace {

// A Bomber's blast drawn by hand: the arena before it from `first_row` on
// (rows not drawn are empty), and after it, once when no block is thrown
// and once when every cell that may take one does ('#': a block of any of
// the 15 colours). '.' is empty, 'A' to 'O' ordinary blocks.
struct Blast {
    const char* name;
    int16_t row;  // the Bomber's row
    int16_t first_row;
    std::vector<std::string> before, without_throws, with_every_throw;
};

const Blast blasts[] = {
    {"in the middle of the arena, meeting the block at column 6", 8, 5,
     {".........",
      "AAAA.....",
      "BBBBBB...",
      "CCCCCC...",
      "DDDDDD...",
      "EEEE.....",
      "FFFFFFFFF"},
     {".........",
      "AAAA.....",
      "BBBB.....",
      "CCCC.....",
      "DDDD.....",
      "EEEE.....",
      "FFFFFFFFF"},
     {".........",
      "AAAA.##..",
      "BBBB...#.",
      "CCCC...#.",
      "DDDD...#.",
      "EEEE.##..",
      "FFFFFFFFF"}},
    // Row 3: nothing is thrown two rows up (into the empty cells of row 1);
    // column 1: nothing is cleared left of it.
    {"in row 3, meeting the block at column 1", 3, 1,
     {"..AA",
      "BB.B",
      "C...",
      "DD.D",
      "..EE",
      "FFFF"},
     {"..AA",
      "...B",
      "....",
      "...D",
      "..EE",
      "FFFF"},
     {"..AA",
      "..#B",
      "..#.",
      "..#D",
      "##EE",
      "FFFF"}},
    // Row 12: nothing is thrown two rows down (into the empty cell of row
    // 14); an empty row crossed: the blast is at column 0, and column 0
    // never takes a block.
    {"in row 12, crossing an empty row", 12, 10,
     {".AAA",
      "B.BB",
      "....",
      "D.DD",
      ".EEE"},
     {".AAA",
      "..BB",
      "....",
      "..DD",
      ".EEE"},
     {"#AAA",
      ".#BB",
      ".#..",
      ".#DD",
      ".EEE"}},
};

void draw_arena(const Blast& blast) {
    clear_arena();
    for (size_t i = 0; i < blast.before.size(); ++i)
        for (size_t j = 0; j < blast.before[i].size(); ++j)
            cell(static_cast<int>(blast.first_row + i), static_cast<int>(j + 1)) = cell_from_char(blast.before[i][j]);
}

int blocks_in(const std::vector<std::string>& picture) {
    int n = 0;
    for (const std::string& row : picture) n += static_cast<int>(row.size() - std::count(row.begin(), row.end(), '.'));
    return n;
}

int blocks_in_arena() {
    int n = 0;
    for (int r = 0; r < arena_rows; ++r)
        for (int c = 0; c < arena_columns; ++c) n += cell(r, c) != 0;
    return n;
}

// The arena against the picture: false, with the first difference in why.
bool arena_is(const Blast& blast, const std::vector<std::string>& picture, std::string& why) {
    for (int r = 0; r < arena_rows; ++r)
        for (int c = 0; c < arena_columns; ++c) {
            const int i = r - blast.first_row, j = c - 1;
            const bool drawn = i >= 0 && i < static_cast<int>(picture.size()) && j >= 0 &&
                               j < static_cast<int>(picture[i].size());
            const char want = drawn ? picture[i][j] : '.';
            const int16_t v = cell(r, c);
            const bool ok = want == '#' ? v >= 1 && v <= 15 : v == cell_from_char(want);
            if (!ok) {
                why = "cell (" + std::to_string(r) + ", " + std::to_string(c) + ") holds " + std::to_string(v) +
                      ", the picture has '" + want + "'";
                return false;
            }
        }
    return true;
}

}  // namespace

// The blast as drawn by hand, without throws and with every throw: of the
// Bombers that enter at its row and explode, the first whose blast leaves
// as many blocks as the picture must leave them where the picture has them.
TEST_F(BomberTest, BlastsLeaveTheArenasDrawnByHand) {
    for (const Blast& blast : blasts) {
        for (const auto* after : {&blast.without_throws, &blast.with_every_throw}) {
            SCOPED_TRACE(std::string(blast.name) + (after == &blast.without_throws ? ", no throws" : ", every throw"));
            const int blocks = blocks_in(*after);
            bool found = false;
            for (uint32_t state = 1; state < 200000 && !found; ++state) {
                set_random_state(state);
                if (random_below(field_rows) + 1 != blast.row) continue;
                draw_arena(blast);
                int16_t before[arena_rows][arena_columns];
                std::memcpy(before, arena, sizeof before);
                set_random_state(state);
                run_bomber();
                const bool dud = std::memcmp(before, arena, sizeof before) == 0;
                if (dud || blocks_in_arena() != blocks) continue;
                found = true;
                std::string why;
                EXPECT_TRUE(arena_is(blast, *after, why)) << why;
            }
            EXPECT_TRUE(found) << "no Bomber left " << blocks << " blocks";
        }
    }
}
