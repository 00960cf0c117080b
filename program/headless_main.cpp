#include "program/headless_main.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "host/signals.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "program/run_program_on.h"

namespace tovlak {

int run_headless(const Options& options) {
    HeadlessHost h;
    h.echo_stdout = true;
    if (options.calendar_set) h.set_calendar_seconds(options.calendar);
    if (!options.keys_file.empty()) {
        std::ifstream in(options.keys_file);
        if (!in) {
            std::cerr << "tovlak: cannot read keys file " << options.keys_file << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::vector<ScriptedKey> keys;
        std::string error;
        if (!parse_key_script(text.str(), keys, error)) {
            std::cerr << "tovlak: " << options.keys_file << ": " << error << "\n";
            return 2;
        }
        for (const auto& k : keys) h.schedule_key(k.at_ms, k.code);
    }
    if (options.until_ms >= 0) h.end_at_ms(options.until_ms);
    for (const auto& s : options.shots) h.add_shot(s.at_ms, s.path);
    if (!options.shell_path.empty()) h.set_shell(options.shell_path);
    h.set_period_drawing(options.speed == "period");

    catch_termination_signals();
    int status = run_program_on(h, options);
    // A shot asked for and not saved fails the run.
    if (status == 0 && h.failed_shots() > 0) status = 1;
    return status;
}

}  // namespace tovlak
