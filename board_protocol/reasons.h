#pragma once
// Why the board refuses a request: one word of a fixed vocabulary (README),
// the HTTP status it comes under, and how a client meets it. The server
// answers with these, the window's client and the page decide by them; the
// message beside a reason is for people and is never read by a client.

#include <optional>
#include <span>
#include <string_view>

namespace board_protocol {

enum class Reason {
    malformed,       // not a request the API takes (body, field, query, HTTP)
    bad_ticket,      // the ticket is not this server's, or is dated in the future
    ticket_expired,  // the ticket's lifetime is over
    blocked,         // the operator blocked the player key
    not_found,
    not_allowed,  // the address takes another method
    ticket_used,
    already_posted,     // the same game is on the board
    name_claimed,       // the name is another player key's
    too_large,          // the body, the recording or the headers
    ticket_mismatch,    // the recording's seed or adapter is not its ticket's
    not_scored,         // the replay does not end as a scored game
    too_early,          // it arrived sooner than it takes to play; the ticket stays good
    too_many_requests,  // from one address, or too many connections from it
    server_error,
    busy,         // every verifying worker, or every connection, is taken
    unavailable,  // the database does not answer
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

// Every reason, once.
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
