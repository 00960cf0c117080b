#pragma once
// Why the board refuses a request: one word of a fixed vocabulary (README),
// the HTTP status it comes under, and how a client meets it. The server
// answers with these, the window's client and the page decide by them; the
// message beside a reason is for people and is never read by a client.

#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

namespace board_protocol {

enum class Reason {
    malformed,
    bad_ticket,
    ticket_expired,
    blocked,
    not_found,
    not_allowed,
    ticket_used,
    already_posted,
    name_claimed,
    too_large,
    ticket_mismatch,
    not_scored,
    too_early,
    too_many_requests,
    server_error,
    busy,
    unavailable,
};

// How a client meets a refusal of a posted game.
enum class Refusal {
    retry,          // the board may take it later: keep it and try again
    name_taken,     // the name is another player's: keep it for another name
    already_there,  // the ticket or the recording was used: it is on the board already
    never,          // the board will never take it: drop it
};

struct ReasonInfo {
    Reason reason;
    const char* name;
    int status;
    Refusal refusal;
};

// Every reason, in the order of Reason: a new one is a value above and a
// row here, and the server, the window and the page know it.
inline constexpr ReasonInfo reason_table[] = {
    // Not a request the API takes (body, field, query, HTTP).
    {Reason::malformed, "malformed", 400, Refusal::never},
    // The ticket is not this server's, or is dated in the future; its
    // lifetime is over.
    {Reason::bad_ticket, "bad_ticket", 400, Refusal::never},
    {Reason::ticket_expired, "ticket_expired", 400, Refusal::never},
    // The operator blocked the player key.
    {Reason::blocked, "blocked", 403, Refusal::never},
    // Not the board's address after all: kept while its ticket lives.
    {Reason::not_found, "not_found", 404, Refusal::retry},
    // The address takes another method.
    {Reason::not_allowed, "not_allowed", 405, Refusal::retry},
    // The ticket was used; the same game is on the board; the name is
    // another player key's.
    {Reason::ticket_used, "ticket_used", 409, Refusal::already_there},
    {Reason::already_posted, "already_posted", 409, Refusal::already_there},
    {Reason::name_claimed, "name_claimed", 409, Refusal::name_taken},
    // The body, the recording or the headers.
    {Reason::too_large, "too_large", 413, Refusal::never},
    // The recording's seed or adapter is not its ticket's.
    {Reason::ticket_mismatch, "ticket_mismatch", 422, Refusal::never},
    // The replay does not end as a scored game.
    {Reason::not_scored, "not_scored", 422, Refusal::never},
    // It arrived sooner than it takes to play: the one refusal of a game
    // that leaves its ticket usable.
    {Reason::too_early, "too_early", 422, Refusal::retry},
    // From one address, or too many connections from it.
    {Reason::too_many_requests, "too_many_requests", 429, Refusal::retry},
    {Reason::server_error, "server_error", 500, Refusal::retry},
    // Every verifying worker, or every connection, is taken; the database
    // does not answer.
    {Reason::busy, "busy", 503, Refusal::retry},
    {Reason::unavailable, "unavailable", 503, Refusal::retry},
};

constexpr bool in_order_of_reason() {
    for (size_t i = 0; i < std::size(reason_table); ++i)
        if (reason_table[i].reason != static_cast<Reason>(i)) return false;
    return true;
}
static_assert(in_order_of_reason(), "reason_table holds each Reason once, in its order");

std::span<const ReasonInfo> all_reasons();

const char* reason_name(Reason reason);
int reason_status(Reason reason);
Refusal refusal_of(Reason reason);
std::optional<Reason> reason_named(std::string_view name);

// "retry", "name", "there", "never": the page's words for a refusal class.
const char* refusal_name(Refusal refusal);

// An answer whose reason no client knows (none, or a word of a newer
// board, or a proxy's page in front of the board): met as the reasons of
// its status all are, and kept to be tried again when they differ or the
// status has none.
Refusal refusal_of_status(int status);

// The reason's class when it is known, else its status's.
Refusal refusal_for(int status, std::string_view reason);

}  // namespace board_protocol
