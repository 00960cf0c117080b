#pragma once

#include "program/options.h"

namespace tovlak {
// Runs the whole program in a real window, or with --replay plays the
// replay's game there at its own pace; returns the exit status.
int run_in_window(const Options& options);
}
