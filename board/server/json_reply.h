#pragma once
// The API's answers: JSON, and for an error one clear message with a
// reason, {"error": "...", "reason": "..."}, under the status that says what
// kind of error it is. The message is for people and may be reworded; the
// reason is one word of a fixed vocabulary (board_protocol/reasons.h) that
// clients decide by.

#include <nlohmann/json.hpp>
#include <string>

#include "board/server/http_types.h"
#include "board_protocol/fields.h"
#include "board_protocol/reasons.h"

namespace board {

// Why a request was refused, with its status: the board's protocol.
using board_protocol::Reason;
using board_protocol::reason_name;
using board_protocol::reason_status;
// The names of the answers' fields.
namespace field = board_protocol::field;

Response json_response(int status, const nlohmann::ordered_json& body);
Response error_response(Reason reason, const std::string& message);
// 429 and 503: also when to try again, in a Retry-After header and in the
// body's "retry_after" (seconds).
Response retry_response(Reason reason, const std::string& message, int retry_after_seconds);

}  // namespace board
