// POST /api/tickets: {"board": "all"} or {"board": "daily"}, and optionally
// "adapter" (vga, the default, ega or cga) and "player_key". Tickets are
// counted by address and by player key in each hour, in the database, so
// that hunting tickets for a chosen deal is slow on any number of servers.

#include "board/server/api.h"
#include "board/server/crypto.h"
#include "board/server/dates.h"
#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/names.h"
#include "board/server/rate_limit.h"

namespace board {

Response issue_ticket(const Request& request, Services& s) {
    const auto body = parse_json_object(request.body);
    if (!body) return error_response(Reason::malformed, "the body must be a JSON object such as {\"board\": \"all\"}");
    const auto board = body->find("board");
    if (board == body->end() || !board->is_string() || (*board != "all" && *board != "daily"))
        return error_response(Reason::malformed, "\"board\" must be \"all\" or \"daily\"");
    std::string adapter = "vga";
    if (const auto a = body->find("adapter"); a != body->end()) {
        if (!a->is_string() || !is_adapter_name(a->get<std::string>()))
            return error_response(Reason::malformed, "\"adapter\" must be \"vga\", \"ega\" or \"cga\"");
        adapter = a->get<std::string>();
    }

    std::string player;
    if (const auto k = body->find("player_key"); k != body->end()) {
        if (!k->is_string()) return error_response(Reason::malformed, "\"player_key\" must be a string");
        if (auto why = player_key_problem(k->get<std::string>()); !why.empty())
            return error_response(Reason::malformed, why);
        player = "p" + player_hash(k->get<std::string>());
    }

    const int64_t now = s.clock();
    // Addresses are kept only as hashes, and only for the hour.
    const std::string address = "a" + hex(sha256(address_key(request.client)));
    const int64_t limit = s.settings.tickets_per_hour;
    // Refused ones count too: an address that keeps asking stays refused.
    const TicketTally tally = s.storage.take_ticket_count(address, player, now);
    if (tally.by_address > limit || tally.by_player > limit) {
        constexpr int64_t hour_ms = 3600 * 1000;
        const int64_t wait_s = (hour_ms - now % hour_ms + 999) / 1000;
        return retry_response(Reason::too_many_requests,
                              std::string("too many tickets from your ") +
                                  (tally.by_address > limit ? "address" : "player key") + " this hour (" +
                                  std::to_string(limit) + " an hour): a game takes one ticket",
                              static_cast<int>(wait_s));
    }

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
        for (char c : r) n = n << 8 | static_cast<unsigned char>(c);
        t.calendar = *day_start_seconds(t.day) + n % 86400;
    }
    return json_response(201, {{field::ticket, s.tickets.encode(t)},
                               {field::calendar, t.calendar},
                               {field::adapter, t.adapter},
                               {field::board, t.board},
                               {field::expires, iso8601(now + ticket_lifetime_ms)}});
}

}  // namespace board
