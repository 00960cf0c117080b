/*
 * Turns key codes into viewer commands and steps a playing speed along a fixed order. Nothing here
 * keeps state: a command such as speed_up names only a direction, and WatchHost::command, which
 * holds the current speed, applies it through faster or slower.
 */
#include "program/watch_controls.h"

#include "host/pc_scan_codes.h"

namespace tovlak {

namespace {
// Slowest to fastest. The order carries the meaning, since stepping goes by index: by its enum
// value, 0, fastest would sort below x1.
constexpr WatchSpeed ladder[] = {WatchSpeed::x1, WatchSpeed::x2, WatchSpeed::x4, WatchSpeed::x8, WatchSpeed::fastest};
constexpr int steps = sizeof ladder / sizeof ladder[0];

// A speed missing from the ladder counts as index 0, x1, which is also speed_name's fallback.
int step_of(WatchSpeed s) {
    for (int i = 0; i < steps; ++i)
        if (ladder[i] == s) return i;
    return 0;
}

WatchCommand speed(WatchSpeed s) { return {WatchCommand::set_speed, s, 0}; }
WatchCommand just(WatchCommand::Kind k) { return {k, WatchSpeed::x1, 0}; }
}  // namespace

// Stops at the top: x8 at index 3 goes to 4, while for fastest 4 + 1 is not below 5, so it stays.
WatchSpeed faster(WatchSpeed s) { return ladder[step_of(s) + 1 < steps ? step_of(s) + 1 : steps - 1]; }
WatchSpeed slower(WatchSpeed s) { return ladder[step_of(s) > 0 ? step_of(s) - 1 : 0]; }

const char* speed_name(WatchSpeed s) {
    switch (s) {
    case WatchSpeed::x1: return "x1";
    case WatchSpeed::x2: return "x2";
    case WatchSpeed::x4: return "x4";
    case WatchSpeed::x8: return "x8";
    case WatchSpeed::fastest: return "fastest";
    }
    return "x1";
}

WatchCommand watch_command_of_key(int code) {
    switch (code) {
    case ascii::space:
    case 'p':
    case 'P': return just(WatchCommand::toggle_pause);
    case '1': return speed(WatchSpeed::x1);
    case '2': return speed(WatchSpeed::x2);
    case '4': return speed(WatchSpeed::x4);
    case '8': return speed(WatchSpeed::x8);
    case '0':
    case 'f':
    case 'F': return speed(WatchSpeed::fastest);
    case ascii::escape:
    case 'q':
    case 'Q': return just(WatchCommand::leave);
    default: break;
    }
    // Only codes that matched no character above get here; WatchHost::look passes extended keys as
    // 128 plus the scan code. An unmatched key yields kind none, which changes neither speed,
    // pause nor jump.
    switch (scan_code_of(code)) {
    case scan::right: return just(WatchCommand::speed_up);
    case scan::left: return just(WatchCommand::speed_down);
    case scan::page_down: return just(WatchCommand::next_level);
    case scan::page_up: return just(WatchCommand::level_back);
    case scan::home: return {WatchCommand::to_level, WatchSpeed::x1, 1};
    default: return {};
    }
}

const char* watch_help() {
    return "Watching: a replay in the window (--replay, --watch) takes these keys, the\n"
           "game's own coming from its recording:\n"
           "  Space, P     pause and resume\n"
           "  1, 2, 4, 8   play at x1, x2, x4, x8\n"
           "  0, F         play as fast as the machine goes\n"
           "  Right, Left  faster, slower\n"
           "  PgDn         jump to the start of the next level\n"
           "  PgUp         jump to the start of this level (in its first seconds, of the one before)\n"
           "  Home         jump to the start of the game\n"
           "  Esc, Q       leave\n";
}

}  // namespace tovlak
