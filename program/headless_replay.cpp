// Replays on a headless host of their own: in virtual time, for the
// command line, the timed replay and the tests.

#include <iostream>

#include "hosts/headless/headless_host.h"
#include "program/headless_main.h"
#include "program/replay.h"

int16_t play_replay(const ReplayFile& replay, std::string& trace, const std::vector<Shot>& shots) {
    tovlak::HeadlessHost host;
    for (const auto& s : shots) host.add_shot(s.at_ms, s.path);
    return play_replay_on(host, replay, trace);
}

int run_replay(const Options& options) {
    ReplayFile replay;
    if (!load_replay_file(options.replay_file, replay)) return 2;
    if (!tovlak::shot_targets_usable(options.shots)) return 1;
    // A replay's length is known before the run: played once, in virtual
    // time and quietly, a shot past its end is refused before anything runs.
    if (!options.shots.empty()) {
        tovlak::HeadlessHost trial;
        trial.set_period_drawing(options.speed == "period");
        std::string trace;
        play_replay_on(trial, replay, trace);
        const int64_t end_ms = trial.now_us() / 1000;
        for (const auto& s : options.shots)
            if (s.at_ms > end_ms) {
                std::cerr << "tovlak: --shot " << s.at_ms << ":" << s.path << ": the replay ends at " << end_ms
                          << " ms, before the shot's moment\n";
                return 2;
            }
    }
    tovlak::HeadlessHost host;
    for (const auto& s : options.shots) host.add_shot(s.at_ms, s.path);
    host.set_period_drawing(options.speed == "period");
    int status = run_loaded_replay(host, replay, options.trace);
    if (status == 0 && host.failed_shots() > 0) status = 1;
    return tovlak::shots_reached(host, status);
}
