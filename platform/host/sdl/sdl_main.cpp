// Placeholder until the window host lands.
#include "platform/host/sdl/sdl_main.h"

#include "platform/host/headless_main.h"

namespace tovlak {
int run_in_window(const Options& options) { return run_headless(options); }
}
