// The board's verdict on every stored game, and the same game replayed
// with every pixel drawn for comparison: the "ticks" rate is ticks a
// second on one core. BM_VerifyMemory shows what a worker's memory does
// over many verdicts; BM_ParseReplay what reading the recording costs.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/verify.h"
#include "program/replay_file.h"

namespace {

namespace fs = std::filesystem;

struct Game {
    std::string name;
    std::string text;
    ReplayFile replay;
};

std::vector<Game> stored_games() {
    std::vector<Game> games;
    for (fs::path dir : {fs::path(TOVLAK_SOURCE_DIR) / "tests" / "replays" / "reference",
                         fs::path(TOVLAK_SOURCE_DIR) / "tests" / "replays"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (e.path().extension() != ".replay") continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            Game g{e.path().stem().string(), text.str(), {}};
            std::string error;
            if (parse_replay(g.text, g.replay, error)) games.push_back(std::move(g));
        }
    }
    std::sort(games.begin(), games.end(), [](const Game& a, const Game& b) { return a.name < b.name; });
    return games;
}

template <board::Verdict (*verify)(const ReplayFile&, const board::VerifyLimits&, std::string*)>
void verify_game(benchmark::State& state, const ReplayFile& replay) {
    uint64_t ticks = 0, per_game = 0;
    for (auto _ : state) {
        const board::Verdict v = verify(replay, {}, nullptr);
        benchmark::DoNotOptimize(v);
        ticks += v.ticks;
        per_game = v.ticks;
    }
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["game_ticks"] = static_cast<double>(per_game);
}

void parse_game(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        ReplayFile replay;
        std::string error;
        benchmark::DoNotOptimize(parse_replay(text, replay, error));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// What the first verdict leaves on the heap, the heap in use and the
// resident set of the whole benchmark after it, and how much the heap grew
// over all the later ones: a worker's memory stays flat.
void verify_memory(benchmark::State& state, const ReplayFile& replay) {
    const size_t heap_before = mallinfo2().uordblks;
    (void)board::verify_replay(replay);
    const size_t heap_first = mallinfo2().uordblks;
    for (auto _ : state) benchmark::DoNotOptimize(board::verify_replay(replay));
    state.counters["heap_kept_b"] = static_cast<double>(heap_first) - static_cast<double>(heap_before);
    state.counters["heap_kb"] = static_cast<double>(heap_first) / 1024;
    state.counters["heap_growth_b"] = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heap_first);
    state.counters["rss_kb"] = static_cast<double>(status_kb("VmRSS:"));
    state.counters["peak_rss_kb"] = static_cast<double>(status_kb("VmHWM:"));
}

const bool registered = [] {
    static const std::vector<Game> games = stored_games();
    // The game of the most ticks.
    const Game* longest = nullptr;
    uint64_t most = 0;
    for (const Game& g : games) {
        const uint64_t ticks = board::verify_replay(g.replay).ticks;
        if (ticks > most) {
            most = ticks;
            longest = &g;
        }
        benchmark::RegisterBenchmark(("BM_Verify/" + g.name).c_str(), verify_game<board::verify_replay>, g.replay)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_VerifyDrawn/" + g.name).c_str(), verify_game<board::verify_replay_drawn>,
                                     g.replay)
            ->Unit(benchmark::kMillisecond);
    }
    if (longest) {
        benchmark::RegisterBenchmark(("BM_ParseReplay/" + longest->name).c_str(), parse_game, longest->text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_VerifyMemory/" + longest->name).c_str(), verify_memory, longest->replay)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1000);
    }
    return true;
}();

}  // namespace
