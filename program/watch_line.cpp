/*
 * Builds the one-line summary of a watched game from the live WatchHost and the figures of an
 * earlier scan, reading both and changing neither.
 */
#include "program/watch_line.h"

#include <cstdio>

namespace tovlak {

std::string clock_text(int64_t ms) {
    // Whole seconds, rounded down: 83,999 ms is still 1:23.
    const int64_t s = ms < 0 ? 0 : ms / 1000;
    char text[32];
    // 3,723,000 ms is 3723 s: 1 hour, 62 % 60 = 2 minutes, 3 seconds.
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    return text;
}

std::string watch_state_line(const WatchHost& watch, const ReplayFigures& figures) {
    std::string line;
    // During a jump the target level is shown, not the one being replayed.
    if (watch.seeking()) line = "to level " + std::to_string(watch.seek_level());
    else line = "level " + std::to_string(watch.level() > 0 ? watch.level() : 1);
    if (figures.last_level > 0) line += " of " + std::to_string(figures.last_level);
    line += ", " + clock_text(watch.game_ms());
    if (figures.length_ms > 0) line += " of " + clock_text(figures.length_ms);
    line += ", ";
    line += watch.paused() ? "paused" : speed_name(watch.speed());
    return line;
}

}  // namespace tovlak
