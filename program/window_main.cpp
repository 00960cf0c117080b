#include "program/window_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/signals.h"
#include "host/window_config.h"
#include "hosts/sdl/sdl_host.h"
#include "program/replay.h"
#include "program/run_program_on.h"

namespace tovlak {

int run_in_window(const Options& options) {
    // A replay that cannot be read opens no window.
    ReplayFile replay;
    const bool replaying = !options.replay_file.empty();
    if (replaying && !load_replay_file(options.replay_file, replay)) return 2;

    const std::string config_path = window_config_path();
    const WindowConfig remembered = load_window_config(config_path);
    WindowConfig wanted = remembered;
    if (options.fullscreen) wanted.fullscreen = true;
    if (options.window) wanted.fullscreen = false;
    if (options.volume >= 0) wanted.volume = options.volume;

    SdlHostSettings settings;
    settings.fullscreen = wanted.fullscreen;
    settings.volume = wanted.volume;
    settings.instant_drawing = options.speed == "instant";
    settings.focus_pause = !options.no_focus_pause;
    settings.shell_path = options.shell_path;
    std::vector<std::string> problems;
    settings.key_bindings = parse_key_bindings(remembered.kept_lines, &SdlHost::scancode_of, problems);
    for (const std::string& p : problems) std::fprintf(stderr, "tovlak: %s\n", p.c_str());

    catch_termination_signals();
    SdlHost h(settings);
    std::string error;
    if (!h.start(error)) {
        // No display is the same as no graphics adapter, but it is a
        // failure to start, not a choice of adapter: status 1. The reason
        // comes first, then the refusal.
        std::fprintf(stderr, "tovlak: %s\n", error.c_str());
        std::fputs("Graphics capable Video Adapter required ... SORRY\n", stdout);
        return 1;
    }

    int status = replaying ? run_loaded_replay(h, replay, options.trace) : run_program_on(h, options);

    WindowConfig left = remembered;
    left.fullscreen = h.fullscreen();
    left.volume = wanted.volume;
    if (!(left == remembered)) save_window_config(config_path, left);
    return status;
}

}  // namespace tovlak
