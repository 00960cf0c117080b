#pragma once
// Finding and running the user's command shell for the boss key. Plain
// POSIX: fork, exec, wait; shared by both hosts.

#include <string>
#include <vector>

namespace tovlak {

// The command interpreter to run: `configured` when not empty (the --shell
// option; a bare name is found through PATH, a name with a slash is used
// as given), else $SHELL when it is an absolute path to an executable
// file, else "sh" found through PATH. The current directory is never
// searched: an empty PATH entry or "." is skipped. Empty when there is none.
std::string find_command_shell(const std::string& configured);

// Finds `name` in the directories of PATH, skipping empty and relative
// entries; empty when it is in none of them.
std::string find_in_path(const std::string& name);

// Runs `program` with no arguments and the game's own environment and waits
// for it to end. With stdin_null its standard input is /dev/null (no
// terminal). SIGINT is ignored by the game meanwhile and restored after;
// the child gets the default disposition. False when it could not start.
bool run_and_wait(const std::string& program, bool stdin_null = false);

// The command line that runs the user's shell (see find_command_shell): the
// shell itself when standard input is a terminal, otherwise the shell in a
// new window of x-terminal-emulator (found through PATH). Empty, with the
// reason in why, when there is no shell or nowhere to run it.
std::vector<std::string> plan_command_shell(const std::string& configured, std::string& why);
// Runs a planned command line and waits for it (for a terminal window,
// until that window closes). False when it could not start.
bool run_planned_shell(const std::vector<std::string>& command);

}  // namespace tovlak
