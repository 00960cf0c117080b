// A whole demonstration game at level 6, drawing included.

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "game/play_loop.h"

namespace {

void BM_DemoGame(benchmark::State& state) {
    int64_t seed_second = 1766400000;
    for (auto _ : state) {
        state.PauseTiming();
        BenchHost bench;
        // Each round starts from the next calendar second, so the figure averages over games with
        // different seconds. Setup before ResumeTiming is not counted, but the destruction of
        // bench at the round's end is.
        bench.host().set_calendar_seconds(seed_second++);
        bench.host().set_no_more_input(true);
        game.demo_mode = -1;
        game.level = 5;
        state.ResumeTiming();
        benchmark::DoNotOptimize(play_game());
    }
}
BENCHMARK(BM_DemoGame)->Unit(benchmark::kMillisecond);

}  // namespace
