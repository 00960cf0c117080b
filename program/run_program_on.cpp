#include "program/run_program_on.h"

#include <iostream>
#include <memory>

#include "game/constants.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "program/record.h"
#include "program/score_location.h"
#include "program/startup.h"
#include "screens/high_score_file.h"

namespace tovlak {

namespace {

// While a score save waits for another copy, the break ends the wait, and
// in the window so does Escape (other keys typed meanwhile are dropped).
bool save_wait_ended(Host& host, bool keys_count) {
    if (host.break_requested()) return true;
    while (keys_count && host.key_waiting()) {
        const int c = host.read_char();
        if (c == key_escape) {
            escape_ended_save_wait = true;
            return true;
        }
        // An extended key's scan code follows its 0.
        if (c == 0 && host.key_waiting()) host.read_char();
    }
    return false;
}

}  // namespace

int run_program_on(Host& host, const Options& options, std::string* recorded_trace,
                   const std::function<void(bool)>& on_real_game) {
    configure_score_location(options);
    // --record: a host around the real one writes the next real game.
    std::unique_ptr<RecordingHost> recorder;
    if (!options.record_file.empty()) {
        recorder = std::make_unique<RecordingHost>(host, options.record_file, options.adapter);
        if (!recorder->ok()) {
            std::cerr << "tovlak: " << recorder->error() << "\n";
            return 1;
        }
    }
    Host& used = recorder ? static_cast<Host&>(*recorder) : host;
    const GameHooks recorder_hooks = game_hooks;
    if (on_real_game) {
        game_hooks.started = [recorder_hooks, on_real_game] {
            if (recorder_hooks.started) recorder_hooks.started();
            on_real_game(true);
        };
        game_hooks.ended = [recorder_hooks, on_real_game](int16_t result) {
            if (recorder_hooks.ended) recorder_hooks.ended(result);
            on_real_game(false);
        };
    }
    // Headless, keys come only from the script, whose clock stands still
    // while the save waits in real time.
    const bool keys_count = !options.headless;
    score_lock_wait.give_up = [&used, keys_count] { return save_wait_ended(used, keys_count); };
    set_host(&used);
    set_display_adapter(adapter_code(options.adapter));
    start_clock();
    int status = 0;
    try {
        run_program();
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    set_host(nullptr);
    score_lock_wait.give_up = nullptr;
    game_hooks = recorder_hooks;
    if (recorder) {
        recorder->finish();
        if (recorded_trace) *recorded_trace = recorder->trace();
        if (!recorder->ok()) {
            std::cerr << "tovlak: recording not saved: " << recorder->error() << "\n";
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace tovlak
