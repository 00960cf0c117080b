#pragma once
// Finding and running the user's command shell for the boss key. Plain
// POSIX: fork, exec, wait; shared by both hosts.

#include <string>

namespace tovlak {

// The command interpreter to run: `configured` when not empty (the --shell
// option), else $SHELL when it is an absolute path to an executable file,
// else "sh" found through PATH. The current directory is never searched:
// an empty PATH entry or "." is skipped. Empty when there is none.
std::string find_command_shell(const std::string& configured);

// Finds `name` in the directories of PATH, skipping empty and relative
// entries; empty when it is in none of them.
std::string find_in_path(const std::string& name);

// Runs `program` with no arguments and the game's own environment and waits
// for it to end. With stdin_null its standard input is /dev/null (no
// terminal). SIGINT is ignored by the game meanwhile and restored after;
// the child gets the default disposition. False when it could not start.
bool run_and_wait(const std::string& program, bool stdin_null = false);

// Runs the user's shell (see find_command_shell) and waits for it: in the
// game's terminal when standard input is one, otherwise in a new window of
// x-terminal-emulator (found through PATH) until that window closes. False
// when neither could start.
bool run_command_shell(const std::string& configured);

}  // namespace tovlak
