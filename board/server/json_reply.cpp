/*
 * Builds JSON responses marked no-store; both error builders go through json_response and repeat
 * the reason in the Response itself, for the log.
 */
#include "board/server/json_reply.h"

namespace board {

Response json_response(int status, const nlohmann::ordered_json& body) {
    Response r;
    r.status = status;
    // With replace, invalid UTF-8 in a message becomes U+FFFD; the default handler would make dump
    // throw while an answer is being built.
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

Response error_response(Reason reason, const std::string& message) {
    Response r = json_response(reason_status(reason), {{field::error, message}, {field::reason, reason_name(reason)}});
    r.reason = reason_name(reason);
    return r;
}

Response retry_response(Reason reason, const std::string& message, int retry_after_seconds) {
    Response r = json_response(
        reason_status(reason),
        {{field::error, message}, {field::reason, reason_name(reason)}, {field::retry_after, retry_after_seconds}});
    r.headers.emplace_back("Retry-After", std::to_string(retry_after_seconds));
    r.reason = reason_name(reason);
    return r;
}

}  // namespace board
