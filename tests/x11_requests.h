#pragma once
// What a window manager would send a window, for the window tests that run
// without one.

#include <string>

namespace window_test {

// Asks the window to close as its close button does (WM_DELETE_WINDOW);
// false when the display cannot be reached.
bool send_close_request(const std::string& display, unsigned long window);

}  // namespace window_test
