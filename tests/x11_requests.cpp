/*
 * Sends a window the close message over a short-lived X connection of its own and reports whether
 * the server accepted it.
 */
#include "x11_requests.h"

#include <X11/Xlib.h>

namespace window_test {

namespace {
bool x_error = false;
// Xlib's default handler would exit the process; Xlib ignores the value returned here.
int note_error(Display*, XErrorEvent*) {
    x_error = true;
    return 0;
}
}  // namespace

bool send_close_request(const std::string& display_name, unsigned long window) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // A window that is gone is a failed request, not the end of the tests.
    x_error = false;
    XErrorHandler old = XSetErrorHandler(note_error);
    bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    // Errors arrive late, so this round trip brings in a BadWindow while note_error is still
    // installed and before x_error is read.
    XSync(display, False);
    XSetErrorHandler(old);
    XCloseDisplay(display);
    return sent && !x_error;
}

}  // namespace window_test
