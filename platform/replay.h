#pragma once

#include "platform/options.h"

// Plays the one game of a replay file on the headless host; returns the
// exit status (2 for a malformed file).
int run_replay(const Options& options);
