// Every regression game replayed headless, drawing included: the figures
// of --timedemo, as benchmarks. Ticks per second show as the "ticks" rate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program/replay_file.h"
#include "program/timedemo.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> regression_games() {
    std::vector<fs::path> games;
    for (fs::path dir : {fs::path(TOVLAK_SOURCE_DIR) / "tests" / "replays" / "reference",
                         fs::path(TOVLAK_SOURCE_DIR) / "tests" / "replays"}) {
        // With an error_code the iterator of a folder that cannot be opened is simply empty, so a
        // missing folder adds no games instead of throwing during start-up.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".replay") games.push_back(e.path());
    }
    // Directory order is unspecified; sorting keeps the benchmarks in the same order from run to
    // run.
    std::sort(games.begin(), games.end());
    return games;
}

void replay_game(benchmark::State& state, const ReplayFile& replay) {
    uint64_t ticks = 0;
    // Ticks add up over all rounds because a kIsRate counter is divided by the time of the whole
    // run, not of one round.
    for (auto _ : state) ticks += tovlak::time_replay(replay).ticks;
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}

// The lambda runs for its side effect while the program's static objects are initialised; the bool
// only gives it a place to run.
const bool registered = [] {
    for (const fs::path& game : regression_games()) {
        std::ifstream in(game);
        std::stringstream text;
        text << in.rdbuf();
        ReplayFile replay;
        std::string error;
        // A recording that does not parse is left out without a message.
        if (!parse_replay(text.str(), replay, error)) continue;
        benchmark::RegisterBenchmark(("BM_Replay/" + game.stem().string()).c_str(), replay_game, replay)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
