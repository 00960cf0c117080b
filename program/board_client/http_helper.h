#pragma once
// The network helper: a process forked from this one, while it has a
// single thread, that loads libcurl and makes the exchanges this process
// asks for over a socket, one at a time. The network libraries' memory is
// then the helper's, never the window's. It ends when this process ends
// (its end of the socket closes) and takes no signal from the terminal.

#include <string>

#include "program/board_client/http.h"

namespace tovlak::board_client {

// Forks the helper and waits for it to load libcurl; false with why when it
// cannot (the helper has then ended).
bool helper_start(std::string& why);
// One exchange through the helper; a request's cancel flag set meanwhile
// breaks it off there.
HttpAnswer helper_exchange(const HttpRequest& request);
// Whether this process runs a single thread (forking is then safe).
bool single_threaded();

}  // namespace tovlak::board_client
