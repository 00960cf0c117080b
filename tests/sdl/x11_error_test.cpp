// The window host on a real X server (a private Xvfb): an X error answering
// a message sent to a window that is gone leaves the program running, as
// SDL's own wake-up messages can arrive after the window at the end; any
// other X error still ends it as Xlib's handler does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hosts/sdl/sdl_host.h"
#include "tests/window_fixture.h"

// Last: Xlib's macros (KeyPress, ...) would clash with the host's names.
#include <X11/Xlib.h>

namespace {

class X11Errors : public window_test::XvfbFixture {};

// Starts the window host and makes one request, on a connection of its
// own, about a window made and destroyed there; the answer is read only
// after the host has ended, as SDL reads the answers to its wake-up
// messages when it closes its connections. Ends with status 0 if the
// program got through.
[[noreturn]] void request_about_vanished_window(const std::string& display, bool message) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Display* other = nullptr;
    {
        tovlak::SdlHost host{tovlak::SdlHostSettings{}};
        std::string error;
        if (!host.start(error)) std::_Exit(2);
        other = XOpenDisplay(nullptr);
        if (!other) std::_Exit(3);
        Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(other, gone);
        if (message) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = gone;
            e.xclient.format = 8;
            XSendEvent(other, gone, False, NoEventMask, &e);
        } else {
            XMapWindow(other, gone);
        }
        XFlush(other);
    }
    // Closing waits for the server's answers, the error among them.
    XCloseDisplay(other);
    std::exit(0);
}

}  // namespace

TEST_F(X11Errors, OnlyAMessageToAWindowThatIsGoneIsForgiven) {
    struct Case {
        const char* what;
        bool message;
        int status;
        const char* stderr_pattern;
    };
    for (const Case& c : {Case{"a message", true, 0, ""}, Case{"a map request", false, 1, "BadWindow"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(request_about_vanished_window(display_, c.message), ::testing::ExitedWithCode(c.status),
                    c.stderr_pattern);
    }
}
