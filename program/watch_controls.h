#pragma once
// The viewer's controls while a recorded game plays: what each key asks
// for, and the keys' summary for --help and the manual. The game's own
// keys come from the recording, so every key typed meanwhile is free to
// be a control.

#include <cstdint>

namespace tovlak {

// The speeds a recorded game plays at: the game's clock runs so many times
// as fast as the real one; fastest: as fast as the machine goes.
enum class WatchSpeed : int { x1 = 1, x2 = 2, x4 = 4, x8 = 8, fastest = 0 };

// The next speed up or down (fastest is the top), or the same at the ends.
WatchSpeed faster(WatchSpeed s);
WatchSpeed slower(WatchSpeed s);
// "x1" ... "x8", "fastest".
const char* speed_name(WatchSpeed s);

struct WatchCommand {
    enum Kind {
        none,
        toggle_pause,
        set_speed,  // speed
        speed_up,
        speed_down,
        to_level,    // level: the start of that level (1: the game's start)
        next_level,  // the start of the level after the one playing
        level_back,  // the start of the level playing, or of the one before
                     // when it has only just begun
        leave,
    };
    Kind kind = none;
    WatchSpeed speed = WatchSpeed::x1;
    int level = 0;
};

// The control of a key code (a character, or 128 + a scan code).
WatchCommand watch_command_of_key(int code);

// The controls for --help, one line each.
const char* watch_help();

}  // namespace tovlak
