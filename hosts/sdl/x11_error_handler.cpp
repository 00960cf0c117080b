#include "hosts/sdl/x11_error_handler.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace tovlak {

namespace {
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// Xlib's own handler, which reports the error and ends the program.
ErrorHandler xlib_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return xlib_handler ? xlib_handler(display, error) : 0;
}
}  // namespace

void forgive_messages_to_vanished_windows() {
    // The same libX11 that SDL loads, kept loaded for good so that the
    // handler outlives SDL's own use of the library.
    static void* const lib = dlopen("libX11.so.6", RTLD_LAZY);
    if (!lib) return;
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(lib, "XSetErrorHandler"));
    if (!set) return;
    // A null handler puts Xlib's own back, which the next call returns; so
    // ours never passes errors on to itself, however often SDL starts.
    set(nullptr);
    xlib_handler = set(&on_x_error);
}

}  // namespace tovlak
