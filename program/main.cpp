// The program's entry: parse the command line, pick the host, run.

#include <iostream>
#include <string>

#include "host/controller_map.h"
#include "host/key_bindings.h"
#include "program/headless_main.h"
#include "program/options.h"
#include "program/replay.h"
#include "program/timedemo.h"
#include "program/watch_controls.h"
#include "program/window_main.h"

#ifndef TOVLAK_COMMIT
// Used when the build defines no commit, so --version still has something to print.
#define TOVLAK_COMMIT "unknown"
#endif

int main(int argc, char** argv) {
    Options options;
    std::string error;
    // With --help or --version the combination check is skipped, so --help --trace prints the
    // help; a word that parse_options refuses still ends with 2.
    if (!parse_options(argc, argv, options, error) ||
        (!options.help && !options.version && !check_option_combination(options, error))) {
        std::cerr << "tovlak: " << error << "\nTry 'tovlak --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << usage_text() << tovlak::key_bindings_help() << tovlak::controller_help() << tovlak::watch_help();
        return 0;
    }
    if (options.version) {
        std::cout << "TOVLAK v1.01 (commit " << TOVLAK_COMMIT << ")\n";
        return 0;
    }
    // Tested before headless: --timedemo needs no --headless and runs the same with it. A replay
    // without --headless falls through to the window.
    if (!options.timedemo_file.empty()) return tovlak::run_timedemo(options.timedemo_file);
    if (!options.replay_file.empty() && options.headless) return run_replay(options);
    if (options.headless) return tovlak::run_headless(options);
    return tovlak::run_in_window(options);
}
