#pragma once
// Xlib ends the whole program, with status 1, on any X error nobody
// handles. SDL wakes its own wait for events by sending a message to the
// window over a second connection to the X server; when the program ends
// right after a key, the server may take that message only after the
// window is gone, and the error it answers is read as SDL closes that
// connection at the very end, under the handler that was there before SDL
// started. A message to a window that no longer exists is harmless; every
// other X error still ends the program as before.

namespace tovlak {

// Call before SDL's video starts, so that SDL keeps the handler and puts it
// back when it ends. Without libX11 it does nothing.
void forgive_messages_to_vanished_windows();

}  // namespace tovlak
