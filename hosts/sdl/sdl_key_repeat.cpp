/*
 * Asks the X server for its keyboard repeat delay and interval through libX11 functions looked up
 * at run time. Another video driver, a library not loaded, a missing symbol, a failed connection
 * or an unreasonable answer leaves RepeatTiming's own defaults as the result.
 */
#include "hosts/sdl/sdl_key_repeat.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

namespace tovlak {

RepeatTiming system_key_repeat() {
    RepeatTiming timing;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return timing;
    // libX11 is already loaded by SDL; its keyboard extension knows the rate.
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return timing;
    using OpenDisplay = void* (*)(const char*);
    using GetRate = int (*)(void*, unsigned, unsigned*, unsigned*);
    using CloseDisplay = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
    auto get_rate = reinterpret_cast<GetRate>(dlsym(lib, "XkbGetAutoRepeatRate"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(lib, "XCloseDisplay"));
    if (open && get_rate && close) {
        // A connection of its own, opened for this one question and closed again below; a null
        // name means the display named in DISPLAY.
        if (void* display = open(nullptr)) {
            constexpr unsigned core_keyboard = 0x100;  // XkbUseCoreKbd
            unsigned delay_ms = 0, interval_ms = 0;
            // A setting out of all reason is not taken.
            if (get_rate(display, core_keyboard, &delay_ms, &interval_ms) && delay_ms > 0 && delay_ms <= 5000 &&
                interval_ms > 0 && interval_ms <= 1000) {
                // The server answers in milliseconds: 500 becomes 500000 microseconds.
                timing.delay_us = static_cast<int64_t>(delay_ms) * 1000;
                timing.interval_us = static_cast<int64_t>(interval_ms) * 1000;
            }
            close(display);
        }
    }
    dlclose(lib);
    return timing;
}

}  // namespace tovlak
