#pragma once

#include "platform/options.h"

namespace tovlak {
// Runs the whole program in a real window; returns the exit status.
int run_in_window(const Options& options);
}
