#pragma once
// The program's start-up and its outer loop.

#include <cstdint>
#include <functional>

#include "platform/program_exit.h"

// Called around each real game of the outer loop (not around the attract
// cycle's demonstration games): a recording starts and ends with them.
struct GameHooks {
    std::function<void()> started;
    std::function<void(int16_t result)> ended;
    // After the game-over screen of a real game, the name entry included
    // (key: what it returned).
    std::function<void(int16_t key)> over;
};
extern GameHooks game_hooks;

// Set when Escape ended the wait of a score save for another copy of the
// game: the outer loop then ends as after any Escape.
extern bool escape_ended_save_wait;

// Runs the whole program on the current host: start-up, the outer loop
// until Escape, shutdown. Leaves by throwing ProgramExit.
[[noreturn]] void run_program();
// One pass's preparation: video mode, palette, weights, speaker, score path,
// high scores.
void prepare_pass();
