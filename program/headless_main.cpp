/*
 * Runs the program on a host without a window and turns the outcome into an exit status. Scripted
 * keys, the end time and the shots are loaded into the host first, so a bad keys file stops with
 * 2, and an unusable shot path with 1, before anything plays. Afterwards keys that ran out, shots
 * that failed and shots not reached are checked in that order.
 */
#include "program/headless_main.h"

#include <iostream>

#include "toolbox/file_replace.h"
#include "host/signals.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "program/replay.h"
#include "program/run_program_on.h"

namespace tovlak {

int shots_reached(const HeadlessHost& host, int status) {
    const auto left = host.shots_not_taken();
    for (const auto& [at_ms, path] : left)
        std::cerr << "tovlak: --shot " << at_ms << ":" << path << ": the run ended at " << host.now_us() / 1000
                  << " ms, before the shot's moment; nothing was saved\n";
    // Reads as (left.empty() || status != 0) ? status : 2, so missed shots turn only a success
    // into 2, and a status of 1 stays 1.
    return left.empty() || status != 0 ? status : 2;
}

bool shot_targets_usable(const std::vector<Shot>& shots) {
    for (const Shot& s : shots) {
        std::string why;
        if (!new_or_regular(s.path, why)) {
            std::cerr << "tovlak: cannot save the shot at " << s.at_ms << " ms as " << s.path << ": " << why << "\n";
            return false;
        }
    }
    return true;
}

int run_headless(const Options& options) {
    HeadlessHost h;
    h.echo_stdout = true;
    if (options.calendar_set) h.set_calendar_seconds(options.calendar);
    if (!options.keys_file.empty()) {
        std::string text;
        if (!read_recording_file(options.keys_file, "keys file", text)) return 2;
        std::vector<ScriptedKey> keys;
        std::string error;
        if (!parse_key_script(text, keys, error)) {
            std::cerr << "tovlak: " << options.keys_file << ": " << error << "\n";
            return 2;
        }
        for (const auto& k : keys) h.schedule_key(k.at_ms, k.code);
        h.end_when_keys_run_out(true);
    }
    // 0 is a real end time; the default of -1 leaves the run without one.
    if (options.until_ms >= 0) h.end_at_ms(options.until_ms);
    if (!shot_targets_usable(options.shots)) return 1;
    for (const auto& s : options.shots) h.add_shot(s.at_ms, s.path);
    if (!options.shell_path.empty()) h.set_shell(options.shell_path);
    h.set_period_drawing(options.speed == "period");

    catch_termination_signals();
    int status = run_program_on(h, options, nullptr, [&h](bool playing) { h.set_in_game(playing); });
    // Comes before the shot checks, so this message replaces theirs and the status is 2 whatever
    // the run returned.
    if (h.keys_ran_out()) {
        std::cerr << "tovlak: the keys of " << options.keys_file
                  << " ran out while the program waited for a key: end them with Esc, or give --until\n";
        return 2;
    }
    // A shot asked for and not saved fails the run.
    if (status == 0 && h.failed_shots() > 0) status = 1;
    return shots_reached(h, status);
}

}  // namespace tovlak
