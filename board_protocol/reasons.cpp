#include "board_protocol/reasons.h"

namespace board_protocol {

namespace {
using enum Reason;
using enum Refusal;

constexpr ReasonInfo reasons[] = {
    {malformed, "malformed", 400, never},
    {bad_ticket, "bad_ticket", 400, never},
    {ticket_expired, "ticket_expired", 400, never},
    {blocked, "blocked", 403, never},
    // Not the board's address after all: kept while its ticket lives.
    {not_found, "not_found", 404, retry},
    {not_allowed, "not_allowed", 405, retry},
    {ticket_used, "ticket_used", 409, already_there},
    {already_posted, "already_posted", 409, already_there},
    {name_claimed, "name_claimed", 409, name_taken},
    {too_large, "too_large", 413, never},
    {ticket_mismatch, "ticket_mismatch", 422, never},
    {not_scored, "not_scored", 422, never},
    // The one refusal of a game that leaves its ticket usable.
    {too_early, "too_early", 422, retry},
    {too_many_requests, "too_many_requests", 429, retry},
    {server_error, "server_error", 500, retry},
    {busy, "busy", 503, retry},
    {unavailable, "unavailable", 503, retry},
};

const ReasonInfo& info(Reason reason) {
    for (const ReasonInfo& r : reasons)
        if (r.reason == reason) return r;
    return info(server_error);
}
}  // namespace

std::span<const ReasonInfo> all_reasons() { return reasons; }

const char* reason_name(Reason reason) { return info(reason).name; }
int reason_status(Reason reason) { return info(reason).status; }
Refusal refusal_of(Reason reason) { return info(reason).refusal; }

std::optional<Reason> reason_named(std::string_view name) {
    for (const ReasonInfo& r : reasons)
        if (r.name == name) return r.reason;
    return std::nullopt;
}

const char* refusal_name(Refusal refusal) {
    switch (refusal) {
    case retry: return "retry";
    case name_taken: return "name";
    case already_there: return "there";
    case never: return "never";
    }
    return "retry";
}

Refusal refusal_of_status(int status) {
    std::optional<Refusal> shared;
    for (const ReasonInfo& r : reasons) {
        if (r.status != status) continue;
        if (shared && *shared != r.refusal) return retry;
        shared = r.refusal;
    }
    return shared.value_or(retry);
}

Refusal refusal_for(int status, std::string_view reason) {
    if (auto known = reason_named(reason)) return refusal_of(*known);
    return refusal_of_status(status);
}

}  // namespace board_protocol
