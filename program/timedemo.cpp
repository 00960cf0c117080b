/*
 * Measures how fast a replay plays. run_timedemo loads the file, time_replay plays it between two
 * clock readings and format_figures makes the printed line. Loading and counting lie outside the
 * timed span, while writing the trace, from which the pieces are counted, lies inside it.
 */
#include "program/timedemo.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "game/trace.h"
#include "program/replay.h"

namespace tovlak {

namespace {
// Compares at line starts only; a last line without its '\n' counts too.
uint64_t count_lines_starting(const std::string& text, const std::string& word) {
    uint64_t n = 0;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, word.size(), word) == 0) ++n;
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}
}  // namespace

TimedemoFigures time_replay(const ReplayFile& replay) {
    std::string trace;
    // The tick counter is not reset here, so the replay's ticks are the difference.
    uint64_t ticks_before = ticks_played();
    auto start = std::chrono::steady_clock::now();
    play_replay(replay, trace);
    auto end = std::chrono::steady_clock::now();

    TimedemoFigures f;
    f.pieces = count_lines_starting(trace, "piece ");
    f.action_pieces = count_lines_starting(trace, "action ");
    f.ticks = ticks_played() - ticks_before;
    f.real_ms = std::chrono::duration<double, std::milli>(end - start).count();
    // 9120 ticks in 41.2 ms give about 221359; a time of 0 gives 0 instead of a division by zero.
    f.ticks_per_second = f.real_ms > 0 ? f.ticks * 1000.0 / f.real_ms : 0;
    return f;
}

std::string format_figures(const TimedemoFigures& f) {
    char line[160];
    std::snprintf(line, sizeof line, "ticks %llu pieces %llu action_pieces %llu real_ms %.2f ticks_per_second %.0f",
                  static_cast<unsigned long long>(f.ticks), static_cast<unsigned long long>(f.pieces),
                  static_cast<unsigned long long>(f.action_pieces), f.real_ms, f.ticks_per_second);
    return line;
}

int run_timedemo(const std::string& path) {
    ReplayFile replay;
    if (!load_replay_file(path, replay)) return 2;
    std::cout << format_figures(time_replay(replay)) << "\n";
    return 0;
}

}  // namespace tovlak
