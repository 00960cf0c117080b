// The attract cycle: its pages, waits and keys, the piece introductions
// and the self-playing game, on the headless host's virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/arena.h"
#include "game/constants.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "host/key_translation.h"
#include "toolbox/png_file.h"
#include "platform/text_screen.h"
#include "screens/high_scores.h"
#include "screens/title_sequence.h"
#include "test_files.h"

namespace {

// Where the cycle is, told from the game state at a keyboard poll.
enum class Phase { title, pieces, actions, demo, title_again };

const char* phase_name(Phase p) {
    switch (p) {
    case Phase::title: return "title";
    case Phase::pieces: return "pieces";
    case Phase::actions: return "actions";
    case Phase::demo: return "demo";
    case Phase::title_again: return "title again";
    }
    return "?";
}

// The first moment of each phase of one cycle, in virtual milliseconds.
struct Timeline {
    int64_t start[5] = {-1, -1, -1, -1, -1};
    int64_t& operator[](Phase p) { return start[static_cast<int>(p)]; }
    int16_t demo_first_level = 0;
    int64_t first_pause = -1;   // the first piece has crossed: its 1-second pause
};

int16_t see_thru_index() {
    for (int16_t i = 0; i < piece_count; ++i)
        if (std::strcmp(piece_catalogue[i].name, "See Thru ") == 0) return i;
    return -1;
}

// Text as the game writes it: the lines go through the independent UTF-8
// translation of the window host, not the pages' own.
std::string cp437(const char* utf8) {
    std::string out;
    for (int c : tovlak::cp437_from_utf8(utf8)) out += static_cast<char>(c);
    return out;
}

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
};

// Compares text rows first to last of a screenshot with the screen as it is
// now; returns the number of differing pixels.
int differing_pixels(const Shot& shot, int first_row, int last_row) {
    int differ = 0;
    for (int y = (first_row - 1) * 14; y < last_row * 14; ++y)
        for (int x = 0; x < 640; ++x) differ += shot.rgb[static_cast<size_t>(y) * 640 + x] != framebuffer.rgb_at(x, y);
    return differ;
}

int lit_pixels(int first_row, int last_row) {
    int lit = 0;
    for (int y = (first_row - 1) * 14; y < last_row * 14; ++y)
        for (int x = 0; x < 640; ++x) lit += framebuffer.at(x, y) != 0;
    return lit;
}

}  // namespace

class TitleSequenceTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        high_scores = default_high_scores;
        game.high_score = high_scores.entries[0].score;
    }

    int64_t now_ms() { return host().now_us() / 1000; }

    // A run without keys, for the moments at which its phases begin.
    Timeline probe() {
        Timeline t;
        run(t);
        TearDown();
        SetUp();
        return t;
    }

    // Runs a cycle with a screenshot at `at_ms`.
    Shot shoot(int64_t at_ms) {
        const test_files::ScratchDir scratch("title");
        const std::string path = scratch / "shot.png";
        host().add_shot(at_ms, path);
        Timeline t;
        run(t);
        Shot shot;
        EXPECT_TRUE(tovlak::read_png(path, shot.width, shot.height, shot.rgb));
        return shot;
    }

    // Writes lines from (row, column) on a cleared screen, in white.
    static void write_expected(int16_t row, int16_t column, std::initializer_list<const char*> lines) {
        set_text_colour(15);
        for (const char* line : lines) {
            set_text_position(row++, column);
            output_text(cp437(line).c_str());
        }
    }

    // After the sequence: the state it promises to leave.
    void expect_left_clean(const char* where) {
        EXPECT_EQ(game.demo_mode, 0) << where;
        for (int r = 0; r < arena_rows; ++r)
            for (int c = 0; c < arena_columns; ++c) ASSERT_EQ(cell(r, c), 0) << where << " " << r << "," << c;
    }

    // Runs the sequence, noting the phases at every keyboard poll. When the
    // title page comes round again, Escape ends it (unless a test already
    // ended it). `on_poll` may push keys.
    int16_t run(Timeline& t, const std::function<void(Phase)>& on_poll = {}) {
        Phase phase = Phase::title;
        host().before_key_waiting = [&](uint64_t) {
            Phase now = phase;
            if (phase == Phase::title && game.level == 5 && game.piece_row == 9) now = Phase::pieces;
            if (phase == Phase::pieces && game.piece_row == 11 && game.piece_col == 4) now = Phase::actions;
            if (phase == Phase::actions && game.level >= 6) now = Phase::demo;
            if (phase == Phase::demo && game.level == 0) now = Phase::title_again;
            if (now != phase || t[now] < 0) {
                phase = now;
                if (t[now] < 0) t[now] = now_ms();
                if (now == Phase::demo) t.demo_first_level = game.level;
            }
            if (phase == Phase::pieces && game.piece_col == 2 && t.first_pause < 0) t.first_pause = now_ms();
            if (on_poll) on_poll(phase);
            if (phase == Phase::title_again && host().buffered_keystrokes() == 0) host().push_keystroke(key_escape);
        };
        int16_t key = run_title_sequence();
        host().before_key_waiting = nullptr;
        return key;
    }
};


TEST_F(TitleSequenceTest, WithoutAKeyTheWholeCycleRunsIntoTheDemoGameAndBack) {
    Timeline t;
    EXPECT_EQ(run(t), key_escape);   // the Escape typed when the title came back
    expect_left_clean("after the cycle");
    // Title and three help pages, 10 seconds each; the first piece then
    // takes one tick at column 34 and one step.
    EXPECT_GE(t[Phase::pieces], 40000);
    EXPECT_LE(t[Phase::pieces], 40500);
    // 24 pieces, each 33 steps of 50 ms and a 1-second pause.
    EXPECT_GE(t[Phase::actions] - t[Phase::pieces], 24 * 2600);
    EXPECT_LE(t[Phase::actions] - t[Phase::pieces], 24 * 2700);
    // Ten pages of 2 s, their frames of 1 s and 2 s after (81 s, a pop
    // included), then the table for 5 s.
    EXPECT_GE(t[Phase::demo] - t[Phase::actions], 86000);
    EXPECT_LE(t[Phase::demo] - t[Phase::actions], 86500);
    EXPECT_EQ(t.demo_first_level, 6);
    EXPECT_GT(t[Phase::title_again], t[Phase::demo]);
}

TEST_F(TitleSequenceTest, PgDnOnEveryPageWalksThroughWithoutWaiting) {
    Timeline t;
    EXPECT_EQ(run(t, [&](Phase p) {
                  if (p != Phase::title_again && host().buffered_keystrokes() == 0) host().push_keystroke(key_pgdn);
              }),
              key_escape);
    for (int p = 0; p < 5; ++p) EXPECT_GE(t.start[p], 0) << phase_name(static_cast<Phase>(p));
    // Only the first piece's two ticks and the demo's first tick take time.
    EXPECT_LT(t[Phase::title_again], 1000);
    expect_left_clean("after PgDn");
}

TEST_F(TitleSequenceTest, KeysEndTheSequenceWhereverTheyAreRead) {
    const Timeline p = probe();
    struct Case { const char* where; Phase base; int64_t offset; int key; int16_t result; };
    const Case cases[] = {
        {"title page", Phase::title, 1000, key_escape, key_escape},
        {"last help page", Phase::title, 35000, key_escape, key_escape},
        {"title page, a letter", Phase::title, 5000, 'a', 'a'},
        {"slide", Phase::pieces, 500, key_escape, key_escape},
        {"slide, an arrow", Phase::pieces, 500, key_up, key_up},
        {"action page", Phase::actions, 1000, key_escape, key_escape},
        {"after an animation", Phase::actions, 5500, key_escape, key_escape},
        {"high-score table", Phase::demo, -2000, key_escape, key_escape},
        {"demo game", Phase::demo, 3000, key_escape, key_escape},
        {"demo game, a letter", Phase::demo, 3000, 'q', 'q'},
    };
    for (const Case& c : cases) {
        Timeline base = p;
        const int64_t at = base[c.base] + c.offset;
        host().schedule_key(at, c.key);
        Timeline t;
        EXPECT_EQ(run(t), c.result) << c.where;
        EXPECT_GE(now_ms(), at) << c.where;
        EXPECT_LT(now_ms(), at + 200) << c.where;
        expect_left_clean(c.where);
        TearDown();
        SetUp();
    }
    // The 1-second pause after a piece.
    host().schedule_key(p.first_pause + 500, key_escape);
    Timeline t;
    EXPECT_EQ(run(t), key_escape);
    EXPECT_LT(now_ms(), p.first_pause + 700);
}

TEST_F(TitleSequenceTest, PgDnSkipsAPartOrRestartsTheCycle) {
    const Timeline p = probe();
    {
        // In a slide PgDn skips the other 23 pieces.
        host().schedule_key(p.start[1] + 500, key_pgdn);
        Timeline t;
        EXPECT_EQ(run(t), key_escape);
        EXPECT_LT(t[Phase::actions] - t[Phase::pieces], 1000);
        EXPECT_EQ(t[Phase::demo] - t[Phase::actions], p.start[3] - p.start[2]);
    }
    TearDown();
    SetUp();
    {
        // In the pause it only ends the pause: the pieces still take as long,
        // less the rest of that second.
        host().schedule_key(p.first_pause + 500, key_pgdn);
        Timeline t;
        EXPECT_EQ(run(t), key_escape);
        const int64_t saved = (p.start[2] - p.start[1]) - (t[Phase::actions] - t[Phase::pieces]);
        EXPECT_GE(saved, 490);
        EXPECT_LE(saved, 510);
    }
    TearDown();
    SetUp();
    {
        // In the demo game PgDn ends it and the title page comes round again.
        host().schedule_key(p.start[3] + 3000, key_pgdn);
        Timeline t;
        EXPECT_EQ(run(t), key_escape);
        EXPECT_GE(t[Phase::title_again], p.start[3] + 3000);
        EXPECT_LT(t[Phase::title_again], p.start[3] + 3200);
    }
}

TEST_F(TitleSequenceTest, AKeyDuringAnAnimationFrameOnlyMovesToTheNextPage) {
    const Timeline p = probe();
    // The Tovlak's page: 2 s, frames from 2 s to 5 s, 2 s after. A key in
    // its first frame saves the rest of that page: 4.5 s.
    for (int key : {int('x'), int(key_escape), int(key_pgdn)}) {
        host().schedule_key(p.start[2] + 2500, key);
        Timeline t;
        EXPECT_EQ(run(t), key_escape) << key;   // only the Escape typed at the title again
        const int64_t saved = (p.start[3] - p.start[2]) - (t[Phase::demo] - t[Phase::actions]);
        EXPECT_GE(saved, 4490) << key;
        EXPECT_LE(saved, 4510) << key;
        TearDown();
        SetUp();
    }
}

TEST_F(TitleSequenceTest, AHelpPageShowsItsLinesUnderTheTitle) {
    const Shot shot = shoot(25000);   // the third page: "What Scores"
    ASSERT_EQ(shot.height, 350);
    clear_screen(0);
    write_expected(14, 1, {
        "       ┌────────────────────────┤ What Scores ├─────────────────────────┐  ",
        "       │  Placing a piece in the arena scores : #Blocks x [Level + 10]  │  ",
        "       │  Completing a column in the arena scroes       :  500 x Level  │  ",
        "       │  Completing extra columns in the arena scores  : 1000 x Level  │  ",
        "       │  Super Piece in a completed column scores      :  150 x Level  │  ",
        "       └────────────────────────────────────────────────────────────────┘  ",
    });
    write_expected(21, 23, {"Press any key to start TOVLAK....."});
    ASSERT_GT(lit_pixels(14, 21), 1000) << "no text drawn";
    EXPECT_EQ(differing_pixels(shot, 14, 21), 0);
    // The credits line keeps the version at its end.
    clear_screen(0);
    write_expected(12, 75, {"v1.01"});
    int differ = 0;
    for (int y = 11 * 14; y < 12 * 14; ++y)
        for (int x = 74 * 8; x < 640; ++x) differ += shot.rgb[static_cast<size_t>(y) * 640 + x] != framebuffer.rgb_at(x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(TitleSequenceTest, AnActionPageShowsItsBoxAndDescription) {
    const Timeline p = probe();
    // The Stamper's page, second of ten, after the Tovlak's 7 seconds and
    // before its first frame: it has no heap, only its text.
    const Shot shot = shoot(p.start[2] + 8000);
    clear_screen(0);
    write_expected(12, 18, {"Introducing the Action Pieces of TOVLAK....."});
    write_expected(14, 1, {
        "    ┌─────────╥───────────────────┤ Stamper ├─────────────────────────────┐     ",
        "    │                                                                     │     ",
        "    │                     Fills those wide open spaces quickly and easly  │     ",
        "    │                     with such a wonderfully colored piece ($$$)     │     ",
        "    │                                                                     │     ",
        "    └─────────╨───────────────────────────────────────────────────────────┘     ",
    });
    ASSERT_GT(lit_pixels(12, 19), 1000) << "no text drawn";
    EXPECT_EQ(differing_pixels(shot, 12, 20), 0);
}

TEST_F(TitleSequenceTest, TheSeeThruPieceIsShownAndNamedInWhite) {
    const int16_t see_thru = see_thru_index();
    ASSERT_GE(see_thru, 0);
    std::vector<uint8_t> seen;
    int16_t colour = -1;
    Timeline t;
    run(t, [&](Phase phase) {
        if (phase == Phase::pieces && game.next_piece == see_thru && game.piece_col == 20 && seen.empty()) {
            seen = framebuffer.pixels;
            colour = game.piece_colour;
        }
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(colour, 15);
    auto colours_in = [&](int x0, int x1, int y0, int y1) {
        std::set<int> found;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (seen[static_cast<size_t>(y) * 640 + x]) found.insert(seen[static_cast<size_t>(y) * 640 + x]);
        return found;
    };
    // Its name on the bottom line, columns 63 to 71.
    EXPECT_EQ(colours_in(62 * 8, 71 * 8, 23 * 14, 24 * 14), std::set<int>{15});
    // The piece in arena rows 9 to 12, the only drawing there.
    EXPECT_EQ(colours_in(0, 640, geometry.arena_top + 8 * 19, geometry.arena_top + 12 * 19), std::set<int>{15});
}
