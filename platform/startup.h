#pragma once
// The program's entry, its outer loop and its ways out.

#include <cstdint>

// The path of the score file, rebuilt at every pass of the outer loop.
extern char score_path[256];

// The directory the score file lives in, with its trailing slash; empty for
// the current directory. Set once from the command line and the program's
// own location.
void set_score_directory(const char* directory);
// Overrides the whole path (--scores).
void set_score_file_override(const char* path);
void build_score_path();

// Runs the whole program on the current host: start-up, the outer loop
// until Escape, shutdown. Leaves by throwing ProgramExit.
[[noreturn]] void run_program();
// One pass's preparation: video mode, palette, weights, speaker, score path,
// high scores.
void prepare_pass();

// The break handler: restores the text screen, silences the speaker, exits 0.
[[noreturn]] void quit_program();
// Leaves the program with this status (unwinds to the host's main).
[[noreturn]] void exit_program(int status);
