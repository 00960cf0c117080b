/*
 * Runs the program in an SDL window from start to exit. Settings come from the remembered window
 * configuration with the command line laid over it, and go to the host before it starts. The host
 * is then made current, the game's parts are set up, and the program runs until it returns or
 * throws ProgramExit. The window settings are saved last if they changed.
 */
#include "platform/host/sdl/sdl_main.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/host/window_config.h"
#include "platform/score_location.h"
#include "platform/startup.h"
#include "platform/video.h"

namespace tovlak {

int run_in_window(const Options& options) {
    const std::string config_path = window_config_path();
    const WindowConfig remembered = load_window_config(config_path);
    WindowConfig wanted = remembered;
    // If both options are given, the window wins, as it is applied last.
    if (options.fullscreen) wanted.fullscreen = true;
    if (options.window) wanted.fullscreen = false;
    // A negative volume means none was asked for, so the remembered one stays.
    if (options.volume >= 0) wanted.volume = options.volume;

    SdlHostSettings settings;
    settings.fullscreen = wanted.fullscreen;
    settings.volume = wanted.volume;
    settings.instant_drawing = options.speed == "instant";
    settings.focus_pause = !options.no_focus_pause;
    settings.shell_path = options.shell_path;

    SdlHost::catch_termination_signals();
    SdlHost h(settings);
    std::string error;
    if (!h.start(error)) {
        // No display is the same as no graphics adapter.
        std::fputs("Graphics capable Video Adapter required ... SORRY\n", stdout);
        std::fprintf(stderr, "tovlak: no window: %s\n", error.c_str());
        return 0;
    }

    // The host becomes current only once it has started; on the early return above none was set.
    set_host(&h);
    set_display_adapter(adapter_code(options.adapter));
    configure_score_location(options);
    start_clock();
    int status = 0;
    try {
        run_program();
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    set_host(nullptr);

    // Full screen is read back from the host, as it can change during the run; the volume is the
    // one asked for at the start.
    WindowConfig left{h.fullscreen(), wanted.volume};
    if (!(left == remembered)) save_window_config(config_path, left);
    return status;
}

}  // namespace tovlak
