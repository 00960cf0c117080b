// POST /api/tickets: {"board": "all"} or {"board": "daily"}, and optionally
// "adapter" (vga, the default, ega or cga).

#include "board/server/api.h"
#include "board/server/crypto.h"
#include "board/server/dates.h"
#include "board/server/json_reply.h"
#include "board/server/limits.h"

namespace board {

// The checks on the body all come before the clock, the random bytes and the encoding, so a
// refused request ends with a malformed reply and no ticket.
Response issue_ticket(const Request& request, Services& s) {
    const auto body = parse_json_object(request.body);
    if (!body) return error_response(Reason::malformed, "the body must be a JSON object such as {\"board\": \"all\"}");
    const auto board = body->find("board");
    if (board == body->end() || !board->is_string() || (*board != "all" && *board != "daily"))
        return error_response(Reason::malformed, "\"board\" must be \"all\" or \"daily\"");
    std::string adapter = "vga";
    // A missing adapter keeps vga, but a null, a number or an unknown name is refused rather than
    // replaced by the default.
    if (const auto a = body->find("adapter"); a != body->end()) {
        if (!a->is_string() || !is_adapter_name(a->get<std::string>()))
            return error_response(Reason::malformed, "\"adapter\" must be \"vga\", \"ega\" or \"cga\"");
        adapter = a->get<std::string>();
    }

    // One reading of the clock serves day, issued_ms and expires, so they agree even when midnight
    // UTC passes during the call.
    const int64_t now = s.clock();
    Ticket t;
    t.id = hex(random_bytes(16));
    t.board = board->get<std::string>();
    t.day = day_of(now);
    t.adapter = adapter;
    t.issued_ms = now;
    if (t.board == "daily") {
        t.calendar = s.daily.of(t.day);
    } else {
        // Any second of the day: the player does not choose the pieces.
        const std::string r = random_bytes(4);
        uint32_t n = 0;
        // The cast stops a byte of 0x80 or more from being sign-extended over the bytes already in
        // n. Bytes 00 01 51 81 make 86401, which leaves second 1 of the day.
        for (char c : r) n = n << 8 | static_cast<unsigned char>(c);
        t.calendar = *day_start_seconds(t.day) + n % 86400;
    }
    return json_response(201, {{"ticket", s.tickets.encode(t)},
                               {"calendar", t.calendar},
                               {"adapter", t.adapter},
                               {"board", t.board},
                               {"expires", iso8601(now + ticket_lifetime_ms)}});
}

}  // namespace board
