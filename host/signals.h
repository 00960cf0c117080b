#pragma once
// SIGINT, SIGTERM and SIGHUP become the break, for every host: the handler
// only sets a flag (async-signal-safe); the host reads it at its next look.

namespace tovlak {

void catch_termination_signals();
bool termination_signalled();

}  // namespace tovlak
