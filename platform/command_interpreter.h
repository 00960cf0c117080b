#pragma once
// Starting the command interpreter as a child program and waiting for it,
// the boss key's way out of the game.

// Runs the user's command shell in the game's terminal (or the host's
// equivalent) and returns when it ends; false when none could be started.
bool run_command_interpreter();
