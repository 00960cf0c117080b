#include <gtest/gtest.h>

#include "game/constants.h"
#include "game/arena.h"
#include "game/columns.h"
#include "game/falling_piece.h"
#include "game/game_state.h"
#include "game/video_mode.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "host/drawing_cost.h"
#include "hosts/headless/headless_host.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/video.h"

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
        start_clock();
        game = GameState{};
        clear_arena();
        set_random_state(1);
        set_display_adapter(adapter_vga);
        select_video_mode();
        remap_palette(palette_table);
        set_background(palette_table[0]);
        speaker_init();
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
