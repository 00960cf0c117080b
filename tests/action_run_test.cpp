// The loop shared by every action piece, driven with a recording piece.
#include <gtest/gtest.h>

#include <vector>

#include "action/action_run.h"
#include "action_fixture.h"
#include "game/constants.h"
#include "game/pace.h"
#include "game/piece_keys.h"
#include "platform/clock.h"
#include "platform/graphics.h"

namespace {

struct Event {
    char what;  // 'd' draw, 'i' impact, 'a' after erase, 'm' on move
    int16_t row, col, colour, accent;
    bool operator==(const Event&) const = default;
};
std::vector<Event> events;

void record_draw(int16_t row, int16_t col, int16_t accent) {
    events.push_back({'d', row, col, current_colour(), accent});
}
void record_impact(ActionRun& run) { events.push_back({'i', run.row, run.col, current_colour(), 0}); }
void record_after_erase(ActionRun& run) {
    events.push_back({'a', run.prev_row, run.prev_col, current_colour(), 0});
}
void record_on_move(ActionRun& run) { events.push_back({'m', run.row, run.col, current_colour(), 0}); }

// A piece in colour 12 that notes what the run does with it; its steps may
// be changed before it runs.
struct RecordingPiece {
    ActionRunSteps steps{.entry_colour = 0, .rolls_auto_slam = false, .waits_every_tick = false,
                         .impact = record_impact};
    int16_t run() const {
        const ActionPiece piece{.name = "Recorder", .roll = {}, .run = nullptr, .image = record_draw,
                                .colour = 12, .steps = &steps, .page = {}};
        return run_action(piece);
    }
};

// Cells the image stood at after each tick, in order.
std::vector<std::pair<int16_t, int16_t>> path() {
    std::vector<std::pair<int16_t, int16_t>> p;
    for (const Event& e : events)
        if (e.what == 'd' && e.colour != 0 && e.col != entry_column) p.emplace_back(e.row, e.col);
    return p;
}

Event impact_event() {
    for (const Event& e : events)
        if (e.what == 'i') return e;
    return Event{'-', 0, 0, 0, 0};
}

}  // namespace

class ActionRunTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        events.clear();
    }
};

TEST_F(ActionRunTest, CrossesAnEmptyRowDrawingAndErasingEveryCell) {
    enter_at_row(7);
    EXPECT_EQ(RecordingPiece().run(), -1);

    // Entry image at the entry column with the accent, then per tick: erase the old
    // image (colour 0, no accent), draw the new one.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], (Event{'d', 7, entry_column, 12, -1}));
    EXPECT_EQ(events[1], (Event{'d', 7, entry_column, 0, 0}));
    EXPECT_EQ(events[2], (Event{'d', 7, 33, 12, -1}));
    EXPECT_EQ(path().size(), 33u);  // columns 33 to 1
    EXPECT_EQ(path().back(), (std::pair<int16_t, int16_t>{7, 1}));
    EXPECT_EQ(impact_event(), (Event{'i', 7, 0, 0, 0}));
    EXPECT_EQ(events.back().what, 'i') << "the image is not drawn again after the impact";
}

TEST_F(ActionRunTest, StopsInFrontOfTheFirstOccupiedCell) {
    for (int16_t v : {int16_t{3}, int16_t{-3}}) {
        events.clear();
        clear_arena();
        cell(5, 10) = v;
        enter_at_row(5);
        RecordingPiece().run();
        EXPECT_EQ(path().back(), (std::pair<int16_t, int16_t>{5, 11})) << v;
        EXPECT_EQ(impact_event(), (Event{'i', 5, 10, 0, 0})) << v;
    }
}

TEST_F(ActionRunTest, SteeringMovesDiagonallyOnlyIntoFreeCellsInsideRows1To15) {
    struct Case {
        int16_t row;
        int key;
        int16_t blocker_row;  // a block in the target column 33, 0 for none
        int16_t row_after;
    };
    const Case cases[] = {
        {7, key_up, 0, 6},  {7, key_down, 0, 8},  {1, key_up, 0, 1},
        {15, key_down, 0, 15}, {7, key_up, 6, 7}, {7, key_down, 8, 7},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.blocker_row) cell(c.blocker_row, 33) = 4;
        key_at_tick(0, c.key);
        enter_at_row(c.row);
        RecordingPiece().run();
        ASSERT_FALSE(path().empty());
        EXPECT_EQ(path()[0], (std::pair<int16_t, int16_t>{c.row_after, 33}))
            << "row " << c.row << " key " << c.key << " blocker " << c.blocker_row;
        EXPECT_EQ(impact_event().row, c.row_after);
        TearDown();
    }
}

TEST_F(ActionRunTest, LeftSlamsTheRestOfTheRun) {
    game.level = 1;  // 140 ms a tick
    const int32_t pace = pace_for_level(1);
    enter_at_row(4);
    const int32_t start = elapsed_ms();
    RecordingPiece().run();
    const int32_t paced = elapsed_ms() - start;
    EXPECT_GE(paced, 33 * pace);

    SetUp();
    game.level = 1;
    key_at_tick(2, key_left);
    enter_at_row(4);
    const int32_t start2 = elapsed_ms();
    EXPECT_EQ(RecordingPiece().run(), key_left);
    const int32_t slammed = elapsed_ms() - start2;
    EXPECT_GE(slammed, 2 * pace) << "the ticks before the slam are paced";
    EXPECT_LT(slammed, 3 * pace + pace / 2);
}

TEST_F(ActionRunTest, EscapeEndsTheRunAfterItsTick) {
    key_at_tick(3, key_escape);
    enter_at_row(9);
    EXPECT_EQ(RecordingPiece().run(), key_escape);
    EXPECT_EQ(path().size(), 4u);
    EXPECT_EQ(path().back(), (std::pair<int16_t, int16_t>{9, 30}));
    EXPECT_EQ(impact_event().what, '-') << "no impact";

    // Escape read in the impact tick: the impact still happens.
    SetUp();
    events.clear();
    cell(9, 30) = 2;
    key_at_tick(3, key_escape);
    enter_at_row(9);
    EXPECT_EQ(RecordingPiece().run(), key_escape);
    EXPECT_EQ(impact_event(), (Event{'i', 9, 30, 0, 0}));
}

TEST_F(ActionRunTest, InDemoModeARealKeyIsSwallowedAndEveryTickReadsAKey) {
    game.demo_mode = -1;
    enter_at_row(8);
    // The run draws the row, then per tick one demo key; a waiting key is
    // read instead of a demo key and comes back negated.
    host().push_keystroke(key_down);
    RecordingPiece().run();
    ASSERT_FALSE(path().empty());
    EXPECT_EQ(path()[0], (std::pair<int16_t, int16_t>{8, 33}));
}

TEST_F(ActionRunTest, ImpactTickWaitsOnlyForPiecesThatWaitInEveryTick) {
    // A block at column 33: the impact comes in the first tick.
    for (bool waits : {false, true}) {
        SetUp();
        game.level = 1;
        cell(6, 33) = 1;
        RecordingPiece piece;
        piece.steps.waits_every_tick = waits;
        enter_at_row(6);
        const int32_t start = elapsed_ms();
        piece.run();
        const int32_t took = elapsed_ms() - start;
        if (waits) EXPECT_GE(took, pace_for_level(1));
        else EXPECT_LT(took, pace_for_level(1));
    }
}

TEST_F(ActionRunTest, HooksRunAtTheirSteps) {
    RecordingPiece piece;
    piece.steps.entry_colour = 9;
    piece.steps.after_erase = record_after_erase;
    piece.steps.on_move = record_on_move;
    cell(3, 32) = 1;
    enter_at_row(3);
    piece.run();
    const std::vector<Event> expected = {
        {'d', 3, entry_column, 9, -1},                                            // entry colour
        {'d', 3, entry_column, 0, 0}, {'a', 3, entry_column, 0, 0}, {'m', 3, 33, 0, 0}, {'d', 3, 33, 12, -1},
        {'d', 3, 33, 0, 0}, {'a', 3, 33, 0, 0}, {'i', 3, 32, 0, 0},     // impact tick
    };
    EXPECT_EQ(events, expected);

    // Erasing only when moving: the image stands when the impact comes.
    events.clear();
    piece = RecordingPiece();
    piece.steps.erase_only_when_moving = true;
    piece.steps.on_move = record_on_move;
    enter_at_row(3);
    piece.run();
    const std::vector<Event> standing = {
        {'d', 3, entry_column, 12, -1},
        {'d', 3, entry_column, 0, 0}, {'m', 3, 33, 0, 0}, {'d', 3, 33, 12, -1},
        {'i', 3, 32, 12, 0},
    };
    EXPECT_EQ(events, standing);
}

TEST_F(ActionRunTest, ReplacedBlockAndImpactTests) {
    RecordingPiece piece;
    piece.steps.block_test = [](ActionRun& run) { run.up_blocked = run.down_blocked = 0; };
    piece.steps.is_impact = [](const ActionRun& run) { return run.col == 30; };
    cell(4, 33) = 1;  // blocks Up by the usual test, not by the replaced one
    cell(5, 31) = 1;  // stops the piece by the usual test, not by the replaced one
    key_at_tick(0, key_up);
    enter_at_row(5);
    piece.run();
    EXPECT_EQ(path()[0], (std::pair<int16_t, int16_t>{4, 33}));
    EXPECT_EQ(impact_event(), (Event{'i', 4, 30, 0, 0}));
}

TEST(RollAutoSlam, ChanceGrowsFromLevel5AndNeverTwiceInARow) {
    struct Case { int16_t level, chance; };
    const Case cases[] = {{1, 0}, {4, 0}, {5, 5}, {6, 10}, {7, 15}, {8, 20}, {9, 25}, {20, 25}};
    for (const Case& c : cases) {
        int slams = 0;
        for (uint32_t s = 1; s <= 400; ++s) {
            game = GameState{};
            game.level = c.level;
            set_random_state(s);
            const int16_t r = random_below(100);
            set_random_state(s);
            const int16_t slam = roll_auto_slam();
            const bool draws = c.level > 4;
            EXPECT_EQ(random_state() != s, draws) << "level " << c.level;
            EXPECT_EQ(slam, draws && r < c.chance ? -1 : 0) << "level " << c.level;
            EXPECT_EQ(game.auto_slam_previous, slam);
            slams += slam != 0;
        }
        EXPECT_EQ(slams > 0, c.chance > 0) << "level " << c.level;
    }
    // After a slam the next roll clears the flag without a draw.
    game = GameState{};
    game.level = 12;
    game.auto_slam_previous = -1;
    set_random_state(77);
    EXPECT_EQ(roll_auto_slam(), 0);
    EXPECT_EQ(game.auto_slam_previous, 0);
    EXPECT_EQ(random_state(), 77u);
}
