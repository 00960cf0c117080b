// The board's verdict on every stored game, and the same game replayed
// with every pixel drawn for comparison: the "ticks" rate is ticks a
// second on one core. BM_VerifyMemory shows what a worker's memory does
// over many verdicts; BM_ParseReplay what reading the recording costs.
// BM_ParseAndVerify is the two together, a worker's whole work on the
// longest game. "one_mib" is the largest recording the board takes, the
// longest game's keys over and over (the game ends with the first round).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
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

// The verdict alone, with no resting places kept.
board::Verdict verify_counting(const ReplayFile& r, const board::VerifyLimits& limits, std::string* trace) {
    return board::verify_replay(r, limits, trace);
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

// What a worker does with a submission: read the recording, replay it with
// its trace and where its pieces came to rest (the game's identity on the
// boards).
void parse_and_verify(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        ReplayFile replay;
        std::string error;
        if (!parse_replay(text, replay, error)) state.SkipWithError(error.c_str());
        std::string trace;
        std::vector<board::RestingPlace> rests;
        benchmark::DoNotOptimize(board::verify_replay(replay, {}, &trace, &rests));
        benchmark::DoNotOptimize(board::play_print(board::deal_of(replay), rests));
        benchmark::DoNotOptimize(trace.data());
    }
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

// The game's header and its keys again and again, each round's calls after
// the last one's, to the byte limit.
Game one_mib_of(const Game& game) {
    constexpr size_t limit = 1024 * 1024;
    std::string text = "tovlak-replay 1\nadapter " + game.replay.adapter +
                       "\ncalendar " + std::to_string(game.replay.calendar) + "\nmode " +
                       (game.replay.demo ? "demo" : "game") + "\nhigh_score " +
                       std::to_string(game.replay.high_score) + "\n";
    const uint64_t round = game.replay.keys.back().call_index + 1;
    for (uint64_t offset = 0;; offset += round)
        for (const ReplayKey& k : game.replay.keys) {
            const std::string line =
                "key " + std::to_string(k.call_index + offset) + " " + std::to_string(k.code) + "\n";
            if (text.size() + line.size() > limit) {
                Game big{"one_mib", std::move(text), {}};
                std::string error;
                if (!parse_replay(big.text, big.replay, error)) std::abort();
                return big;
            }
            text += line;
        }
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
        benchmark::RegisterBenchmark(("BM_Verify/" + g.name).c_str(), verify_game<verify_counting>, g.replay)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_VerifyDrawn/" + g.name).c_str(),
                                     verify_game<board::reference_verdict_by_drawing>, g.replay)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Game& g : games)
        benchmark::RegisterBenchmark(("BM_ParseReplay/" + g.name).c_str(), parse_game, g.text)
            ->Unit(benchmark::kMillisecond);
    if (longest) {
        benchmark::RegisterBenchmark(("BM_VerifyMemory/" + longest->name).c_str(), verify_memory, longest->replay)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1000);
        static const Game big = one_mib_of(*longest);
        benchmark::RegisterBenchmark("BM_ParseReplay/one_mib", parse_game, big.text)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Verify/one_mib", verify_game<verify_counting>, big.replay)
            ->Unit(benchmark::kMillisecond);
        for (const Game* g : {longest, &big})
            benchmark::RegisterBenchmark(("BM_ParseAndVerify/" + g->name).c_str(), parse_and_verify, g->text)
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
