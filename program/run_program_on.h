#pragma once

#include "host/host.h"
#include "program/options.h"

namespace tovlak {
// Runs the whole program on a host that is ready: the score location, the
// adapter and --record from the command line, then start-up, the outer loop
// and shutdown. Returns the exit status.
int run_program_on(Host& host, const Options& options);
}  // namespace tovlak
