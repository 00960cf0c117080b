#include "program/run_program_on.h"

#include <iostream>
#include <memory>

#include "platform/clock.h"
#include "platform/video.h"
#include "program/record.h"
#include "program/score_location.h"
#include "program/startup.h"

namespace tovlak {

int run_program_on(Host& host, const Options& options, std::string* recorded_trace) {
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
