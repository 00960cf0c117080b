#pragma once

#include <cstdint>
#include <string>

#include "platform/options.h"
#include "platform/replay_file.h"

// Plays the one game of a replay file on the headless host; returns the
// exit status (2 for a malformed file).
int run_replay(const Options& options);

// Plays one replay on a fresh headless host of its own, appending the trace
// to trace. Returns what play_game returned, or replay_interrupted when a
// break ended the program.
constexpr int16_t replay_interrupted = -1;
// Screenshots are taken at the virtual times of shots.
int16_t play_replay(const ReplayFile& replay, std::string& trace, const std::vector<Shot>& shots = {});
