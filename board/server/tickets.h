#pragma once
// Tickets: what the server hands out for one game, signed with its secret
// so that it needs to remember nothing until the ticket is used. The text is
// opaque to clients: "t1.ID.BOARD.DAY.CALENDAR.ADAPTER.ISSUED.MAC".

#include <cstdint>
#include <string>
#include <string_view>

namespace board {

struct Ticket {
    std::string id;        // 32 hexadecimal digits, random
    std::string board;     // "all" or "daily"
    std::string day;       // the UTC day it was issued: a daily game's board
    int64_t calendar = 0;  // the calendar second the game's seed comes from
    std::string adapter;   // vga, ega or cga
    int64_t issued_ms = 0;
};

enum class TicketCheck { genuine, malformed, forged };

class TicketSigner {
public:
    explicit TicketSigner(const std::string& secret);
    std::string encode(const Ticket& ticket) const;
    // Reads a ticket's text; its figures are only filled when it is genuine.
    TicketCheck decode(std::string_view text, Ticket& ticket) const;

private:
    std::string key_;
};

bool is_adapter_name(std::string_view name);

}  // namespace board
