#pragma once
// libcurl in this process (http.cpp): loaded at run time, then one bounded
// exchange at a time per thread (http.h says what an exchange is). Which
// process makes the exchanges is decided in http_start.cpp.

#include <functional>
#include <string>

#include "program/board_client/http.h"

namespace tovlak::board_client {

// Loads libcurl and runs its global set-up; false with why when it cannot.
// Once, before any exchange.
bool curl_load(std::string& why);
// The request's cancel flag is not read: broken_off is asked instead, on
// libcurl's progress calls.
HttpAnswer curl_exchange(const HttpRequest& request, const std::function<bool()>& broken_off);

}  // namespace tovlak::board_client
