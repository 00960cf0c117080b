// Whole-arena redraw and the pop of one block.

#include <benchmark/benchmark.h>

#include "action/pop_block.h"
#include "bench/bench_host.h"

namespace {

// The field from column 1 to last_completable_column is filled once, before the timed loop, so
// each round redraws the same picture.
void BM_RedrawArena(benchmark::State& state) {
    BenchHost bench;
    fill_columns(1, last_completable_column);
    for (auto _ : state) redraw_arena();
}
BENCHMARK(BM_RedrawArena);

void BM_PopBlock(benchmark::State& state) {
    BenchHost bench;
    for (auto _ : state) {
        // The cell is set and drawn anew each round, so every pop starts from the same block;
        // these steps are timed along with the pop.
        cell(8, 10) = 5;
        set_colour(5);
        draw_block(8, 10);
        pop_block(8, 10);
    }
}
BENCHMARK(BM_PopBlock);

}  // namespace
