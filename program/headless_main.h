#pragma once

#include <vector>

#include "program/options.h"

namespace tovlak {
// Runs the whole program on the headless host; returns the exit status.
int run_headless(const Options& options);
// Whether every shot can be saved where it is asked for: a new name or a
// regular file (through symlinks), never a device, a FIFO or a folder.
// Says why on standard error when not.
bool shot_targets_usable(const std::vector<Shot>& shots);
}  // namespace tovlak
