#pragma once

#include <functional>

#include "host/host.h"
#include "program/options.h"

namespace tovlak {
// Runs the whole program on a host that is ready: the score location, the
// adapter and --record from the command line, then start-up, the outer loop
// and shutdown. on_real_game, when given, hears each real game start (true)
// and end (false). Returns the exit status.
int run_program_on(Host& host, const Options& options, const std::function<void(bool)>& on_real_game = {});
}  // namespace tovlak
