// Feeds arbitrary text to the board server's readers of what a client sends:
// a request's body as JSON, a ticket, a query parameter, an entry's id, a
// daily board's date, a name, and a trusted proxy's X-Forwarded-For. None
// may crash, and what
// each accepts must be what it promises:
// - a ticket the server signed holds only figures in range and reads back
//   as itself;
// - an id or a day that is read is written back as the same text;
// - a name that may go on the board holds only the name entry's characters,
//   its claim is its own claim and holds no space, and no markup of it
//   reaches a page;
// - a client that X-Forwarded-For names is an address written as the server
//   writes it, which names itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/server/api.h"
#include "board/server/crypto.h"
#include "board/server/dates.h"
#include "board/server/forwarded_for.h"
#include "board/server/limits.h"
#include "board/server/names.h"
#include "board/server/tickets.h"

namespace {

const std::string secret(32, 'k');

const board::TicketSigner& signer() {
    static const board::TicketSigner s(secret);
    return s;
}

// A ticket's body signed with the signer's key (derived from the secret as
// the signer derives it, which the first input checks).
std::string sign(const std::string& body) {
    static const std::string key = board::hmac_sha256(secret, "tovlak-board tickets");
    return body + "." + board::hex(board::hmac_sha256(key, body));
}

bool same(const board::Ticket& a, const board::Ticket& b) {
    return a.id == b.id && a.board == b.board && a.day == b.day && a.calendar == b.calendar &&
           a.adapter == b.adapter && a.issued_ms == b.issued_ms;
}

// The text as sent, and the text signed as this server signs: the second
// reaches the checks of the fields behind the signature.
void check_ticket(const std::string& text) {
    board::Ticket ticket;
    signer().decode(text, ticket);
    static const bool signs_as_the_signer = [] {
        const std::string known = signer().encode({std::string(32, 'a'), "daily", "2026-12-26", 1, "ega", 2});
        return sign(known.substr(0, known.rfind('.'))) == known;
    }();
    if (!signs_as_the_signer) __builtin_trap();

    const std::string signed_text = sign(text.substr(0, std::min<size_t>(text.size(), board::max_ticket_length - 65)));
    board::Ticket read;
    if (signer().decode(signed_text, read) != board::TicketCheck::genuine) return;
    if ((read.board != "all" && read.board != "daily") || !board::day_start_seconds(read.day) || read.calendar < 0 ||
        read.issued_ms < 0 || !board::is_adapter_name(read.adapter) || read.id.size() != 32)
        __builtin_trap();
    board::Ticket again;
    if (signer().decode(signer().encode(read), again) != board::TicketCheck::genuine || !same(read, again))
        __builtin_trap();
}

void check_name(std::string_view name) {
    if (board::name_problem(name).empty()) {
        if (name.size() > board::max_name_length || name.find_first_not_of(' ') == std::string_view::npos)
            __builtin_trap();
        for (unsigned char c : name)
            if (c < 32 || c > 126) __builtin_trap();
    }
    const std::string claim = board::name_claim(name);
    if (board::name_claim(claim) != claim || claim.find(' ') != std::string::npos) __builtin_trap();
    const std::string html = board::name_html(name);
    if (html.find_first_of("<>\"'") != std::string::npos) __builtin_trap();
    for (size_t at = html.find('&'); at != std::string::npos; at = html.find('&', at + 1))
        if (html.compare(at, 5, "&amp;") && html.compare(at, 4, "&lt;") && html.compare(at, 4, "&gt;") &&
            html.compare(at, 6, "&quot;") && html.compare(at, 5, "&#39;"))
            __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (auto body = board::parse_json_object(text); body && !body->is_object()) __builtin_trap();
    check_ticket(text);

    if (auto value = board::query_value(text, "page"); value && value->size() > text.size()) __builtin_trap();
    if (auto id = board::parse_entry_id(text); id && (*id <= 0 || std::to_string(*id) != text)) __builtin_trap();
    if (auto start = board::day_start_seconds(text); start && board::day_of(*start * 1000) != text) __builtin_trap();

    check_name(text);
    if (auto client = board::forwarded_client(text); client && board::forwarded_client(*client) != client)
        __builtin_trap();
    return 0;
}
