#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "game/arena.h"
#include "game/columns.h"
#include "game/constants.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/prepare_machine.h"
#include "game/video_mode.h"
#include "host/drawing_cost.h"
#include "host/framebuffer.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "program/replay.h"
#include "program/replay_file.h"
#include "test_files.h"

namespace {
// Adds up the emulated drawing time the window host would spend.
class CostingHost : public tovlak::HeadlessHost {
public:
    void charge_drawing(int pixels) override { total_ns += tovlak::drawing_cost_ns(pixels); }
    int64_t total_ns = 0;
};

class DrawingCost : public ::testing::Test {
protected:
    void SetUp() override {
        tovlak::set_host(&host_);
        prepare_fresh_machine(adapter_vga);
        host_.total_ns = 0;
    }
    void TearDown() override {
        RecordProperty("drawing_seconds", std::to_string(seconds()));
        tovlak::set_host(nullptr);
    }

    double seconds() const { return host_.total_ns / 1e9; }

    // A five-block piece (" Tee-off ") in rows 5 to 8.
    static void place_tee() {
        const int16_t shape[4][4] = {{0, -1, 0, 0}, {0, -1, 0, 0}, {0, -1, -1, 0}, {0, -1, 0, 0}};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) active_piece.matrix[r][k] = shape[r][k];
        active_piece.rotation_span = 0;
        game.piece_colour = 8;
        game.piece_blocks = 5;
        game.piece_row = 5;
    }

    CostingHost host_;
};
}  // namespace

TEST_F(DrawingCost, ACompletedColumnDrainsVisibly) {
    for (int r = 1; r <= field_rows; ++r) cell(r, 1) = static_cast<int16_t>(1 + r % 15);
    game.level = 1;
    game.columns_to_fill = 3;
    settle_columns();
    ASSERT_EQ(cell(15, 1), 0) << "the column was removed";
    double settle = seconds();
    // Less the redraw of the whole field that follows the drain.
    host_.total_ns = 0;
    redraw_arena();
    host_.total_ns = static_cast<int64_t>((settle - seconds()) * 1e9);
    EXPECT_GT(seconds(), 0.15);
    EXPECT_LT(seconds(), 0.3);
}

TEST_F(DrawingCost, ASlammedPieceCrossesTheArenaInAboutAThirdOfASecond) {
    place_tee();
    game.slamming = -1;
    game.piece_col = entry_column;
    step_piece(game.piece_colour);
    host_.total_ns = 0;
    while (game.rest_state == rest_moving) {
        erase_piece();
        --game.piece_col;
        step_piece(game.piece_colour);
    }
    EXPECT_EQ(game.piece_col, 0) << "it came to rest against the left edge";
    EXPECT_GT(seconds(), 0.2);
    EXPECT_LT(seconds(), 0.45);
}

TEST_F(DrawingCost, TheBiggestPieceStillFitsAFiftyMillisecondTick) {
    for (auto& row : active_piece.matrix)
        for (auto& v : row) v = -1;
    game.piece_colour = 5;
    game.piece_blocks = 16;
    game.piece_row = 5;
    game.piece_col = 20;
    game.slamming = -1;
    step_piece(game.piece_colour);
    host_.total_ns = 0;
    erase_piece();
    --game.piece_col;
    step_piece(game.piece_colour);
    EXPECT_LT(seconds(), 0.040);
}

namespace {
// The window's account of drawing time, played on virtual time: each
// operation's cost is added to when the drawing is done, and the host
// sleeps once that runs 2 ms ahead of its clock.
class WindowAccountHost : public tovlak::HeadlessHost {
public:
    void charge_drawing(int pixels) override {
        const int64_t now = now_us() * 1000;
        due_ns_ = std::max(due_ns_, now) + tovlak::drawing_cost_ns(pixels);
        if (due_ns_ - now >= 2'000'000) idle_until_us(due_ns_ / 1000);
    }

private:
    int64_t due_ns_ = 0;
};

int64_t replay_length_us(tovlak::HeadlessHost& host, const char* name) {
    const auto path = test_files::source_path("tests/replays/reference") / name;
    ReplayFile replay;
    std::string error;
    EXPECT_TRUE(parse_replay(test_files::read_file(path), replay, error)) << path << ": " << error;
    std::string trace;
    play_replay_on(host, replay, trace);
    return host.now_us();
}
}  // namespace

// `--headless --speed period` takes a game in the time the window takes for
// it: the same costs, spent the same way.
TEST(DrawingCostModels, HeadlessPeriodDrawingTakesAGameInTheWindowsTime) {
    for (const char* name : {"smart_77_001.replay", "demo_902.replay"}) {
        SCOPED_TRACE(name);
        tovlak::HeadlessHost instant;
        tovlak::HeadlessHost period;
        period.set_period_drawing(true);
        WindowAccountHost window;
        const int64_t instant_us = replay_length_us(instant, name);
        const int64_t period_us = replay_length_us(period, name);
        const int64_t window_us = replay_length_us(window, name);
        EXPECT_GT(period_us - instant_us, 1'000'000) << "drawing takes time";
        EXPECT_NEAR(static_cast<double>(period_us), static_cast<double>(window_us), 1000.0);
    }
}

namespace {
// A host's account of a run of operations of `pixels` each on a clock that
// only its sleeps move: every sleep ends `late_ns` after its moment. Returns
// the time the run takes.
int64_t drawing_run_ns(int operations, int pixels, int64_t late_ns, int64_t allowed_ns) {
    tovlak::DrawingClock clock;
    int64_t now = 1'000'000'000;
    const int64_t start = now;
    for (int i = 0; i < operations; ++i)
        if (clock.charge(now, pixels, allowed_ns) >= tovlak::drawing_sleep_threshold_ns) now = clock.due_ns() + late_ns;
    return std::max(now, clock.due_ns()) - start;
}
}  // namespace

// A host whose sleeps end late (a browser's timers) still draws at the
// drawing's own speed, as long as it allows for that lateness; a host that
// allows for none loses the lateness at every sleep.
TEST(DrawingClock, LateSleepsDoNotSlowTheDrawingTheyAllowFor) {
    const int operations = 2000, pixels = 400;
    const int64_t model_ns = operations * tovlak::drawing_cost_ns(pixels);
    struct Case {
        int64_t late_ns, allowed_ns;
        bool keeps_speed;
    };
    for (const Case c : {Case{0, 0, true}, Case{2'000'000, 5'000'000, true}, Case{4'900'000, 5'000'000, true},
                         Case{2'000'000, 0, false}, Case{8'000'000, 5'000'000, false}}) {
        SCOPED_TRACE(testing::Message() << "late " << c.late_ns << " ns, allowed " << c.allowed_ns << " ns");
        const int64_t took_ns = drawing_run_ns(operations, pixels, c.late_ns, c.allowed_ns);
        if (c.keeps_speed)
            EXPECT_LE(took_ns, model_ns + c.late_ns);
        else
            EXPECT_GT(took_ns, model_ns * 5 / 4);
        EXPECT_GE(took_ns, model_ns);
    }
}

// After the game has done something else for a while, drawing starts afresh
// from then, whatever lateness is allowed: nothing is drawn for free.
TEST(DrawingClock, DrawingAfterAPauseCostsItsFullTime) {
    for (const int64_t allowed_ns : {int64_t{0}, int64_t{5'000'000}}) {
        tovlak::DrawingClock clock;
        clock.charge(0, 500, allowed_ns);
        const int64_t later = 100'000'000;
        EXPECT_EQ(clock.charge(later, 500, allowed_ns), tovlak::drawing_cost_ns(500)) << allowed_ns;
    }
}

namespace {
// The model's figures written out: 60 us a call, 3 us a pixel for the first
// thousand pixels of a call and 3/8 us a pixel beyond.
int64_t model_ns(int pixels) {
    const int64_t small = std::min(pixels, 1000), large = pixels - small;
    return 60'000 + 3'000 * small + 375 * large;
}

// The headless host drawing at the period's speed, noting each operation.
class NotingHost : public tovlak::HeadlessHost {
public:
    NotingHost() { set_period_drawing(true); }
    void charge_drawing(int pixels) override {
        operations.push_back(pixels);
        HeadlessHost::charge_drawing(pixels);
    }
    std::vector<int> operations;
};

// What the window's (and the page's) account of drawing time makes of these
// operations charged back to back: how far the drawing runs ahead.
int64_t window_account_ns(const std::vector<int>& operations) {
    tovlak::DrawingClock clock;
    int64_t ahead = 0;
    for (int pixels : operations) ahead = clock.charge(5'000'000'000, pixels);
    return ahead;
}
}  // namespace

// A known drawing costs the model's figure, in the window's account and in
// the headless host's virtual time alike: a full-screen fill (one call of
// 224000 pixels, 86.685 ms; 128000 in the 2-colour mode, 50.685 ms), and a
// column drained with the status and the field redrawn after it.
TEST(DrawingCostModels, AFullScreenFillAndAColumnDrainCostTheModelsFigure) {
    struct Case { int16_t adapter; int pixels; int64_t fill_ns; };
    for (Case c : {Case{adapter_vga, 224'000, 86'685'000}, Case{adapter_cga, 128'000, 50'685'000}}) {
        SCOPED_TRACE(testing::Message() << "screen of " << c.pixels << " pixels");
        NotingHost host;
        tovlak::set_host(&host);
        prepare_fresh_machine(c.adapter);
        // Drawing left unspent by the set-up is not charged to what follows.
        host.idle_until_us(host.now_us() + 10'000);

        host.operations.clear();
        int64_t before_us = host.now_us();
        set_colour(5);
        draw_rectangle(fill_solid, 0, 0, 639, static_cast<int16_t>(framebuffer.height - 1));
        ASSERT_EQ(host.operations, std::vector<int>{c.pixels});
        EXPECT_EQ(model_ns(c.pixels), c.fill_ns);
        EXPECT_EQ(window_account_ns(host.operations), c.fill_ns) << "the window's account of the fill";
        EXPECT_EQ((host.now_us() - before_us) * 1000, c.fill_ns) << "the fill in headless virtual time";

        for (int r = 1; r <= field_rows; ++r) cell(r, 1) = static_cast<int16_t>(1 + r % 15);
        game.level = 1;
        game.columns_to_fill = 3;
        host.idle_until_us(host.now_us() + 10'000);
        host.operations.clear();
        before_us = host.now_us();
        settle_columns();
        ASSERT_EQ(cell(15, 1), 0) << "the column was drained";
        int64_t figure_ns = 0;
        for (int pixels : host.operations) figure_ns += model_ns(pixels);
        EXPECT_GT(figure_ns, 150'000'000);
        EXPECT_EQ(window_account_ns(host.operations), figure_ns) << "the window's account of the drain";
        // The headless host spends drawing time once 2 ms of it have gathered.
        const int64_t spent_ns = (host.now_us() - before_us) * 1000;
        EXPECT_LE(spent_ns, figure_ns) << "the drain in headless virtual time";
        EXPECT_GT(spent_ns, figure_ns - tovlak::drawing_sleep_threshold_ns) << "the drain in headless virtual time";
        tovlak::set_host(nullptr);
    }
}

// Operations charged at once, the same ones repeated, keep the account of
// charging each in turn: the clock moves on at the same operations, to the
// same moments, whatever room the drawing had left.
TEST(VirtualDrawingTime, OperationsChargedAtOnceKeepTheAccountOfEachInTurn) {
    std::mt19937 random(37);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int round = 0; round < 2000; ++round) {
        tovlak::VirtualDrawingTime one_by_one, at_once;
        const int64_t start = below(5'000'000);
        one_by_one.move_to(start);
        at_once.move_to(start);
        // Some drawing before, so that any room may be left.
        for (int i = below(6); i-- > 0;) {
            const int p = below(999);
            one_by_one.charge(p);
            at_once.charge(p);
        }
        const int count = 1 + below(4), times = below(20);
        int pixels[4];
        for (int i = 0; i < count; ++i) pixels[i] = below(999);
        for (int t = 0; t < times; ++t)
            for (int i = 0; i < count; ++i) one_by_one.charge(pixels[i]);
        at_once.charge_repeated(pixels, count, times);
        ASSERT_EQ(at_once.now_us(), one_by_one.now_us()) << "round " << round;
        ASSERT_EQ(at_once.pixels_charged(), one_by_one.pixels_charged()) << "round " << round;
        // And what follows is charged alike.
        one_by_one.charge(500);
        at_once.charge(500);
        one_by_one.move_to(one_by_one.now_us() + 1);
        at_once.move_to(at_once.now_us() + 1);
        ASSERT_EQ(at_once.now_us(), one_by_one.now_us()) << "round " << round;
    }
}

// The verifier's clock keeps the headless host's account (a DrawingClock
// with no lateness, moved on to the drawing's end once it runs 2 ms ahead)
// through any mixture of small figures, large fills whose cost is not
// whole microseconds, clock readings and waits.
TEST(VirtualDrawingTime, KeepsTheHeadlessHostsAccount) {
    std::mt19937 random(41);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int round = 0; round < 200; ++round) {
        tovlak::VirtualDrawingTime fast;
        tovlak::DrawingClock model;
        int64_t model_now_us = 0;
        auto model_charge = [&](int pixels) {
            if (model.charge(model_now_us * 1000, pixels) >= tovlak::drawing_sleep_threshold_ns)
                model_now_us = std::max(model_now_us, model.due_ns() / 1000);
        };
        for (int step = 0; step < 500; ++step) {
            switch (below(6)) {
            case 0: {
                const int p = below(2) ? below(1000) : 1000 + below(300'000);
                fast.charge(p);
                model_charge(p);
                break;
            }
            case 1:
            case 2: {
                const int p = below(1000);
                fast.charge(p);
                model_charge(p);
                break;
            }
            case 3: {
                int pixels[4];
                const int count = 1 + below(4), times = below(6);
                for (int i = 0; i < count; ++i) pixels[i] = below(1000);
                fast.charge_repeated(pixels, count, times);
                for (int t = 0; t < times; ++t)
                    for (int i = 0; i < count; ++i) model_charge(pixels[i]);
                break;
            }
            case 4:
                fast.move_to(fast.now_us() + 1);
                model_now_us += 1;
                break;
            default: {
                // A wait, sometimes past all the drawing, sometimes not.
                const int64_t t = fast.now_us() + below(2) * below(5000) - 100;
                fast.move_to(t);
                model_now_us = std::max(model_now_us, t);
                break;
            }
            }
            ASSERT_EQ(fast.now_us(), model_now_us) << "round " << round << " step " << step;
        }
    }
}
