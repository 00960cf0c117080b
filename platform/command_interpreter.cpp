/*
 * Hands the shell request to the current host and returns its answer unchanged.
 */
#include "platform/command_interpreter.h"

#include "host/host.h"

bool run_command_interpreter() { return tovlak::host().run_shell(); }
