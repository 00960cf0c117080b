/*
 * Looks refusals up in reason_table: by index from a Reason, by a linear search from a word or a
 * status. What cannot be classed ends as retry, which keeps the player's game.
 */
#include "board_protocol/reasons.h"

namespace board_protocol {

namespace {
using enum Refusal;

const ReasonInfo& info(Reason reason) {
    const auto i = static_cast<size_t>(reason);
    // The index is the enumerator's own value, which holds only while the table keeps the order of
    // Reason; a value outside it is read as server_error.
    return reason_table[i < std::size(reason_table) ? i : static_cast<size_t>(Reason::server_error)];
}
}  // namespace

std::span<const ReasonInfo> all_reasons() { return reason_table; }

const char* reason_name(Reason reason) { return info(reason).name; }
int reason_status(Reason reason) { return info(reason).status; }
Refusal refusal_of(Reason reason) { return info(reason).refusal; }

std::optional<Reason> reason_named(std::string_view name) {
    for (const ReasonInfo& r : reason_table)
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
    for (const ReasonInfo& r : reason_table) {
        if (r.status != status) continue;
        // One disagreement settles it: 409 covers both already_there and name_taken, so it gives
        // retry, while 400 has only never.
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
