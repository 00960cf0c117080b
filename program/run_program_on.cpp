#include "program/run_program_on.h"

#include "platform/clock.h"
#include "program/record.h"
#include "program/score_location.h"
#include "program/startup.h"
#include "platform/video.h"

namespace tovlak {

int run_program_on(Host& host, const Options& options) {
    configure_score_location(options);
    Host& used = recording_host(options.record_file, options.adapter, host);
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
    report_recording_error(used);
    return status;
}

}  // namespace tovlak
