#pragma once

#include "program/options.h"

namespace tovlak {
// Runs the whole program on the headless host; returns the exit status.
int run_headless(const Options& options);
}
