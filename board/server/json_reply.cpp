#include "board/server/json_reply.h"

namespace board {

namespace {
struct ReasonText {
    const char* name;
    int status;
};

ReasonText text_of(Reason reason) {
    switch (reason) {
    case Reason::malformed: return {"malformed", 400};
    case Reason::bad_ticket: return {"bad_ticket", 400};
    case Reason::ticket_expired: return {"ticket_expired", 400};
    case Reason::blocked: return {"blocked", 403};
    case Reason::not_found: return {"not_found", 404};
    case Reason::not_allowed: return {"not_allowed", 405};
    case Reason::ticket_used: return {"ticket_used", 409};
    case Reason::already_posted: return {"already_posted", 409};
    case Reason::name_claimed: return {"name_claimed", 409};
    case Reason::too_large: return {"too_large", 413};
    case Reason::ticket_mismatch: return {"ticket_mismatch", 422};
    case Reason::not_scored: return {"not_scored", 422};
    case Reason::too_early: return {"too_early", 422};
    case Reason::too_many_requests: return {"too_many_requests", 429};
    case Reason::server_error: return {"server_error", 500};
    case Reason::busy: return {"busy", 503};
    case Reason::unavailable: return {"unavailable", 503};
    }
    return {"server_error", 500};
}
}  // namespace

const char* reason_name(Reason reason) { return text_of(reason).name; }
int reason_status(Reason reason) { return text_of(reason).status; }

Response json_response(int status, const nlohmann::ordered_json& body) {
    Response r;
    r.status = status;
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

Response error_response(Reason reason, const std::string& message) {
    Response r = json_response(reason_status(reason), {{"error", message}, {"reason", reason_name(reason)}});
    r.reason = reason_name(reason);
    return r;
}

Response retry_response(Reason reason, const std::string& message, int retry_after_seconds) {
    Response r =
        json_response(reason_status(reason),
                      {{"error", message}, {"reason", reason_name(reason)}, {"retry_after", retry_after_seconds}});
    r.headers.emplace_back("Retry-After", std::to_string(retry_after_seconds));
    r.reason = reason_name(reason);
    return r;
}

}  // namespace board
