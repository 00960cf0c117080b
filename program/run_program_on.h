#pragma once

#include <functional>
#include <string>

#include "host/host.h"
#include "program/options.h"

namespace tovlak {
// Runs the whole program on a host that is ready: the score location, the
// adapter and --record from the command line, then start-up, the outer loop
// and shutdown. Returns the exit status. With --record, recorded_trace (when
// given) receives the trace of the game recorded, as it was played.
// on_real_game, when given, hears each real game start (true) and end
// (false).
int run_program_on(Host& host, const Options& options, std::string* recorded_trace = nullptr,
                   const std::function<void(bool)>& on_real_game = {});
}  // namespace tovlak
