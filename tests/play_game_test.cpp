#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "game/arena.h"
#include "game/constants.h"
#include "game/pieces.h"
#include "game/play_loop.h"
#include "game/trace.h"
#include "headless_fixture.h"
#include "host/framebuffer.h"
#include "platform/console.h"
#include "screen_pixels.h"
#include "screen_text.h"

namespace {
// Plays whole games through play_game with keys entering before numbered
// key_waiting calls (counted from the start of the game) and a hook that
// may look at or prepare the state at each call.
class PlayGameTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        keys_.clear();
        trace_.clear();
        on_call = nullptr;
        game.weight_total = sum_of_weights();
        host().set_calendar_seconds(1766400000);
    }
    void TearDown() override {
        set_trace_sink(nullptr);
        HeadlessTest::TearDown();
    }

    void key_at(uint64_t call, int code) { keys_.emplace_back(call, code); }

    int16_t play() {
        const uint64_t first_call = host().key_waiting_calls();
        for (const auto& [call, code] : keys_) host().feed_key_at_call(first_call + call, code);
        // Once the keys are in, nothing more comes.
        host().set_no_more_input(true);
        host().before_key_waiting = [this, first_call](uint64_t call) {
            if (on_call) on_call(call - first_call);
        };
        set_trace_sink(&trace_);
        int16_t result = play_game();
        set_trace_sink(nullptr);
        host().before_key_waiting = nullptr;
        return result;
    }

    std::vector<std::string> trace_lines(const std::string& prefix) const {
        std::vector<std::string> found;
        std::istringstream in(trace_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    size_t beeps() const {
        size_t n = 0;  // a beep opens the speaker gate: port 0x61 with both low bits set
        for (const PortWrite& w : port_writes()) n += w.port == 0x61 && (w.value & 3) == 3;
        return n;
    }

    std::function<void(uint64_t)> on_call;
    std::string trace_;

private:
    std::vector<std::pair<uint64_t, int>> keys_;
};
}  // namespace

TEST_F(PlayGameTest, NoKeysPileUpAndOverflow) {
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(game.rest_state, rest_overflow);
    EXPECT_EQ(game.level, 1);
    bool in_zone = false;
    for (int c = first_overflow_column; c <= last_overflow_column; ++c)
        for (int r = 1; r <= field_rows; ++r) in_zone |= cell(r, c) != 0;
    EXPECT_TRUE(in_zone);
    auto pieces = trace_lines("piece ");
    ASSERT_FALSE(pieces.empty());
    EXPECT_NE(pieces.back().find("rest -100"), std::string::npos) << "the overflowing piece is traced";
    EXPECT_EQ(trace_lines("level ").size(), 1u);
    EXPECT_EQ(trace_lines("end result 0").size(), 1u);
}

TEST_F(PlayGameTest, EscapeEndsTheGameAfterItsTick) {
    key_at(4, key_escape);  // read in the fifth tick, at column 29
    EXPECT_EQ(play(), key_escape);
    auto pieces = trace_lines("piece ");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NE(pieces[0].find(" col 29 "), std::string::npos) << pieces[0];
    EXPECT_NE(pieces[0].find(" rest 0"), std::string::npos) << pieces[0];
    EXPECT_TRUE(trace_lines("action ").empty());
    EXPECT_EQ(game.piece_col, 29);
    // The tick completed: the piece stands drawn at column 29, not 30.
    int lit_29 = 0, lit_33 = 0;
    for (int16_t r = 1; r <= field_rows; ++r)
        for (int16_t k = 0; k < 4; ++k) {
            lit_29 += cell_pixel(r, static_cast<int16_t>(29 + k)) != 0;
            lit_33 += cell_pixel(r, 33) != 0;
        }
    EXPECT_EQ(lit_29, game.piece_blocks);
    EXPECT_EQ(lit_33, 0);
}

TEST_F(PlayGameTest, QuotaCompletedShowsTheBannerAndStartsLevelTwo) {
    bool banner_seen = false, escaped = false;
    on_call = [&](uint64_t call) {
        // Three full columns wait for the first piece's landing to be counted.
        if (call == 0)
            for (int c = 1; c <= 3; ++c)
                for (int r = 1; r <= field_rows; ++r) cell(r, c) = 4;
        if (game.level == 1 && !banner_seen && text_at(22, 28, 25) == "Press any key to CONTINUE") {
            banner_seen = true;
            EXPECT_EQ(game.columns_to_fill, 0);
            EXPECT_EQ(cell_pixel(2, 2), 12) << "N of NEXT";
            EXPECT_EQ(cell_pixel(12, 32), 12) << "last L of LEVEL";
            EXPECT_EQ(cell_pixel(7, 2), 0) << "the empty row between the words";
            EXPECT_EQ(cell_pixel(14, 2), 0) << "arena blocks are gone";
            EXPECT_EQ(text_at(1, 65, 2), "1 ");
            host().push_keystroke(key_escape);  // any key continues, Escape included
        }
        if (game.level == 2 && game.piece_col == 30 && !escaped) {
            escaped = true;
            host().push_keystroke(key_escape);
        }
    };
    key_at(100000, key_space);  // keeps the input open for the banner's wait
    EXPECT_EQ(play(), key_escape);
    EXPECT_TRUE(banner_seen);
    auto levels = trace_lines("level ");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], "level 1 quota 3 tovs 1");
    EXPECT_EQ(levels[1], "level 2 quota 4 tovs 3");
    auto pieces = trace_lines("piece ");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NE(pieces[0].find(" quota 0 "), std::string::npos) << pieces[0];
    EXPECT_EQ(trace_lines("action ").size(), 0u) << "no action slot after the piece that meets the quota";
    EXPECT_EQ(game.level, 2);
}

TEST_F(PlayGameTest, BannerWithNoKeyToComeEndsTheGameAsEscape) {
    on_call = [&](uint64_t call) {
        if (call == 0)
            for (int c = 1; c <= 3; ++c)
                for (int r = 1; r <= field_rows; ++r) cell(r, c) = 4;
    };
    key_at(1, 0x31);  // a stray key, dropped with the piece
    EXPECT_EQ(play(), key_escape);
    EXPECT_EQ(trace_lines("replay-exhausted").size(), 1u);
    EXPECT_EQ(game.level, 1);
}

TEST_F(PlayGameTest, RCallsATovlakOnlyWithOneInHandAndNoneCalled) {
    struct Case { const char* what; int16_t in_hand; size_t beeps; int16_t left; int16_t called; };
    const Case cases[] = {
        {"one call for two presses", 2, 1, 1, -1},
        {"none in hand", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        on_call = [&](uint64_t call) {
            if (call == 0) game.tovlaks_in_hand = c.in_hand;
        };
        key_at(0, 'R');
        key_at(1, 'r');
        key_at(3, key_escape);
        EXPECT_EQ(play(), key_escape) << c.what;
        EXPECT_EQ(beeps(), c.beeps) << c.what;
        EXPECT_EQ(game.tovlaks_in_hand, c.left) << c.what;
        EXPECT_EQ(game.tovlak_called, c.called) << c.what;
        EXPECT_EQ(text_at(1, 76, 2), std::to_string(c.left) + " ") << c.what;
        TearDown();
    }
}

TEST_F(PlayGameTest, CalledTovlakEntersAfterThePiece) {
    key_at(0, 'R');
    bool escaped = false;
    on_call = [&](uint64_t) {
        if (!escaped && !trace_lines("action ").empty()) {
            escaped = true;
            host().push_keystroke(key_escape);
        }
    };
    key_at(1, key_left);  // slam the piece home
    play();
    auto actions = trace_lines("action ");
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions[0].rfind("action Tovlak ", 0), 0u) << actions[0];
    EXPECT_EQ(game.tovlak_called, 0);
}

TEST_F(PlayGameTest, DemoGameEndsOnARealKeyAndReturnsIt) {
    game.demo_mode = -1;
    game.level = 5;
    key_at(40, key_pgdn);
    EXPECT_EQ(play(), key_pgdn);
    EXPECT_EQ(game.level, 6);
    EXPECT_EQ(trace_lines("end result 209").size(), 1u);
}

TEST_F(PlayGameTest, AutomaticSlamsFromLevelNineNeverTwiceInARow) {
    // Games without keys from several calendar seconds, until 300 pieces;
    // a piece slammed automatically moves slammed from its first tick.
    struct Case { int16_t start_level; int16_t chance; };
    for (Case c : {Case{7, 0}, Case{8, 2}, Case{19, 12}}) {
        int pieces = 0, slammed = 0, twice = 0;
        for (int64_t second = 0; pieces < 300; ++second) {
            SetUp();
            host().set_calendar_seconds(1766400000 + second);
            game.level = c.start_level;
            bool previous_slammed = false;
            size_t actions_seen = 0;
            on_call = [&](uint64_t) {
                if (game.piece_col != 33) return;  // the first tick of an ordinary piece
                const bool now = game.slamming != 0;
                const size_t actions = trace_lines("action ").size();
                twice += now && previous_slammed && actions == actions_seen;
                previous_slammed = now;
                actions_seen = actions;
                slammed += now;
                ++pieces;
            };
            play();
            TearDown();
        }
        EXPECT_EQ(twice, 0) << "level " << c.start_level + 1;
        if (c.chance == 0) {
            EXPECT_EQ(slammed, 0);
        } else {
            EXPECT_EQ(game.slam_chance, c.chance);
            EXPECT_GT(slammed, 0) << "level " << c.start_level + 1;
            EXPECT_LT(slammed, pieces * c.chance / 100 * 3 + 3);
        }
    }
}

// The automatic-slam roll of the second piece of a game started at each
// level, with the generator set so that the roll's draw is known: below
// level 9 there is no draw at all; from level 9 the chance grows by 2 per
// level up to 12, and a draw below the chance slams, one equal to it not.
TEST_F(PlayGameTest, AutomaticSlamRollStartsAtLevelNineWithTwoPercentMorePerLevel) {
    struct Case { int16_t level; int16_t chance; };  // chance 0: no roll
    const Case cases[] = {{5, 0}, {8, 0}, {9, 2}, {10, 4}, {11, 6}, {12, 8}, {13, 10}, {14, 12}, {20, 12}};
    for (const Case& c : cases) {
        const std::vector<int16_t> draws =
            c.chance == 0 ? std::vector<int16_t>{0} : std::vector<int16_t>{static_cast<int16_t>(c.chance - 1), c.chance};
        for (int16_t draw : draws) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << ", draw " << draw);
            SetUp();
            game.level = static_cast<int16_t>(c.level - 1);
            // From `start` the action slot after the first piece draws no
            // action piece, and the second piece draws its row, its next
            // piece and its super roll (to `before_roll`), then the slam
            // roll `draw` (to `after_roll`).
            uint32_t before_roll = 0, after_roll = 0;
            const uint32_t start = state_where([&] {
                const uint32_t s = random_state();
                const bool no_action = random_below(100) < 64;
                set_random_state(s);
                random_below(11);
                random_below(sum_of_weights());
                random_below(100);
                before_roll = random_state();
                const bool fits = random_below(100) == draw;
                after_roll = random_state();
                return no_action && fits;
            });
            // Until the second piece's first tick every poll sets the
            // generator to `start`; the first piece leaves no slam behind.
            bool seen = false;
            int16_t slamming = 0, chance = 0;
            uint32_t state = 0;
            on_call = [&](uint64_t) {
                if (seen) return;
                if (trace_lines("piece ").size() == 1 && game.piece_col == entry_column - 1) {
                    seen = true;
                    slamming = game.slamming;
                    chance = game.slam_chance;
                    state = random_state();
                    host().push_keystroke(key_escape);
                    return;
                }
                set_random_state(start);
                game.auto_slam_previous = 0;
            };
            EXPECT_EQ(play(), key_escape);
            ASSERT_TRUE(seen);
            if (c.chance == 0) {
                EXPECT_EQ(state, before_roll) << "no slam roll is drawn";
                EXPECT_EQ(slamming, 0);
            } else {
                EXPECT_EQ(state, after_roll) << "the slam roll is drawn";
                EXPECT_EQ(chance, c.chance);
                EXPECT_EQ(slamming, draw < c.chance ? -1 : 0);
            }
            EXPECT_EQ(game.auto_slam_previous, slamming);
            TearDown();
        }
    }
}

// The first piece is drawn evenly from all but the last of the catalogue:
// over every seed the calendar can give, no game opens with See Thru, the
// one piece of colour 0.
TEST_F(PlayGameTest, NoGameOpensWithTheSeeThruPiece) {
    std::set<int> first_colours;
    for (int64_t second = 0; second < 2048; ++second) {
        SetUp();
        host().set_calendar_seconds(1766400000 + second);
        on_call = [&](uint64_t call) {
            if (call == 0) first_colours.insert(game.piece_colour);
        };
        key_at(0, key_escape);
        EXPECT_EQ(play(), key_escape);
        TearDown();
    }
    EXPECT_EQ(first_colours.count(0), 0u);
    EXPECT_EQ(first_colours.size(), 13u) << "each colour of the other pieces opens some game";
}
