#pragma once
// The program's start-up and its outer loop.

#include "platform/program_exit.h"

// Runs the whole program on the current host: start-up, the outer loop
// until Escape, shutdown. Leaves by throwing ProgramExit.
[[noreturn]] void run_program();
// One pass's preparation: video mode, palette, weights, speaker, score path,
// high scores.
void prepare_pass();
