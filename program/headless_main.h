#pragma once

#include <vector>

#include "program/options.h"

namespace tovlak {
// Runs the whole program on the headless host; returns the exit status.
int run_headless(const Options& options);
class HeadlessHost;
// The run's status once its end is known: 2, each said on standard error,
// when a shot's moment lies beyond the end; else the status given.
int shots_reached(const HeadlessHost& host, int status);
// Whether every shot can be saved where it is asked for: a new name or a
// regular file (through symlinks), never a device, a FIFO or a folder.
// Says why on standard error when not.
bool shot_targets_usable(const std::vector<Shot>& shots);
}  // namespace tovlak
