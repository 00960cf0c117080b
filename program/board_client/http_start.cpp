/*
 * Decides once whether exchanges run in this process or in the forked helper, and sends each
 * exchange that way. start records the choice or the reason for failure, and http_exchange reads
 * them without a lock, so a start must have returned before other threads exchange.
 */
#include "program/board_client/http.h"

#include <mutex>

#include "program/board_client/http_curl.h"
#include "program/board_client/http_helper.h"

namespace tovlak::board_client {

namespace {

enum class Exchanges { impossible, here, in_helper };

std::once_flag started;
// Written once, before any exchange; the threads that exchange start later.
Exchanges exchanges = Exchanges::impossible;
std::string missing = "the network library was never loaded";

// Only the first call runs the lambda. Later ones, whatever their apart, report its outcome, so a
// failed load is not tried again.
bool start(bool apart, std::string* why) {
    std::call_once(started, [apart] {
        std::string reason;
        if (apart && single_threaded()) {
            // When the helper fails, libcurl is not loaded here in its place: exchanges stay
            // impossible.
            if (helper_start(reason)) exchanges = Exchanges::in_helper;
            else missing = reason;
        } else {
            if (curl_load(reason)) exchanges = Exchanges::here;
            else missing = reason;
        }
    });
    if (exchanges == Exchanges::impossible && why) *why = missing;
    return exchanges != Exchanges::impossible;
}

}  // namespace

bool http_start(std::string* why) { return start(false, why); }

bool http_start_apart(std::string* why) { return start(true, why); }

HttpAnswer http_exchange(const HttpRequest& request) {
    switch (exchanges) {
    case Exchanges::here:
        return curl_exchange(request, [&request] { return request.cancel && request.cancel->load(); });
    case Exchanges::in_helper: return helper_exchange(request);
    case Exchanges::impossible: break;
    }
    HttpAnswer answer;
    answer.error = missing;
    return answer;
}

}  // namespace tovlak::board_client
