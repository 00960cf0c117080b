#include "board/server/json_reply.h"

namespace board {

Response json_response(int status, const nlohmann::ordered_json& body) {
    Response r;
    r.status = status;
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

Response error_response(int status, const std::string& message) {
    return json_response(status, {{"error", message}});
}

Response retry_response(int status, const std::string& message, int retry_after_seconds) {
    Response r = json_response(status, {{"error", message}, {"retry_after", retry_after_seconds}});
    r.headers.emplace_back("Retry-After", std::to_string(retry_after_seconds));
    return r;
}

}  // namespace board
