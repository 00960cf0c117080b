#pragma once
// The program's ways out: the break handler and a plain exit with a status.

// The break handler: restores the text screen, silences the speaker, exits 0.
[[noreturn]] void quit_program();
// Leaves the program with this status (unwinds to the host's entry point).
[[noreturn]] void exit_program(int status);
// Makes the next break run the whole shutdown again; called at start-up.
void arm_quit_program();
