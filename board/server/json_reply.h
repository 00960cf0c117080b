#pragma once
// The API's answers: JSON, and for an error one clear message with a
// reason, {"error": "...", "reason": "..."}, under the status that says what
// kind of error it is. The message is for people and may be reworded; the
// reason is one word of a fixed vocabulary (README) that clients decide by.

#include <nlohmann/json.hpp>
#include <string>

#include "board/server/http_types.h"

namespace board {

// Why a request was refused. Each reason has one status.
enum class Reason {
    malformed,          // 400: not a request the API takes (body, field, query, HTTP)
    bad_ticket,         // 400: the ticket is not this server's, or is dated in the future
    ticket_expired,     // 400: the ticket's lifetime is over
    blocked,            // 403: the operator blocked the player key
    not_found,          // 404
    not_allowed,        // 405: the address takes another method
    ticket_used,        // 409
    already_posted,     // 409: the same game is on the board
    name_claimed,       // 409: the name is another player key's
    too_large,          // 413: the body, the recording or the headers
    ticket_mismatch,    // 422: the recording's seed or adapter is not its ticket's
    not_scored,         // 422: the replay does not end as a scored game
    too_early,          // 422: it arrived sooner than it takes to play; the ticket stays good
    too_many_requests,  // 429: from one address, or too many connections from it
    server_error,       // 500
    busy,               // 503: every verifying worker, or every connection, is taken
    unavailable,        // 503: the database does not answer
};

const char* reason_name(Reason reason);
int reason_status(Reason reason);

Response json_response(int status, const nlohmann::ordered_json& body);
Response error_response(Reason reason, const std::string& message);
// 429 and 503: also when to try again, in a Retry-After header and in the
// body's "retry_after" (seconds).
Response retry_response(Reason reason, const std::string& message, int retry_after_seconds);

}  // namespace board
