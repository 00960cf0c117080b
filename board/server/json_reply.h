#pragma once
// The API's answers: JSON, and for an error one clear message,
// {"error": "..."}, with the status that says what kind of error it is.

#include <nlohmann/json.hpp>
#include <string>

#include "board/server/http_types.h"

namespace board {

Response json_response(int status, const nlohmann::ordered_json& body);
Response error_response(int status, const std::string& message);
// 429 and 503: also when to try again, in a Retry-After header and in the
// body's "retry_after" (seconds).
Response retry_response(int status, const std::string& message, int retry_after_seconds);

}  // namespace board
