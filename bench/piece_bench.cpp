// One tick of the biggest piece, and a landing that drains every column.

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "game/columns.h"
#include "game/constants.h"
#include "game/falling_piece.h"

namespace {

// A 16-block piece in mid-arena over an empty field, so it never lands:
// draw, landing test, pace wait (virtual), erase.
void BM_TickOf16BlockPiece(benchmark::State& state) {
    BenchHost bench;
    for (auto& row : active_piece.matrix)
        for (auto& c : row) c = -1;
    active_piece.rotation_span = -1;
    game.level = 5;
    game.piece_colour = 3;
    game.piece_blocks = 16;
    game.piece_row = 6;
    game.piece_col = 20;
    for (auto _ : state) {
        step_piece(game.piece_colour);
        erase_piece();
    }
    if (game.rest_state != rest_moving) state.SkipWithError("the piece landed");
}
BENCHMARK(BM_TickOf16BlockPiece);

// Sixteen complete columns under a ragged heap: all of them drain, the rest
// close up, the score and status follow.
void BM_SettleColumnsFullDrain(benchmark::State& state) {
    BenchHost bench;
    for (auto _ : state) {
        state.PauseTiming();
        clear_arena();
        fill_columns(1, 16);
        for (int c = 17; c <= 20; ++c)
            for (int r = 1; r <= field_rows; r += 2) cell(r, c) = 4;
        redraw_arena();
        game.level = 5;
        game.columns_to_fill = 10;
        game.rest_state = rest_landed;
        state.ResumeTiming();
        settle_columns();
    }
}
BENCHMARK(BM_SettleColumnsFullDrain)->Unit(benchmark::kMicrosecond);

}  // namespace
