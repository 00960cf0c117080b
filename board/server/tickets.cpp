/*
 * Issues and checks signed tickets without storing them. Encoding joins the fields with dots and
 * appends a keyed hash of that text; decoding splits the text, recomputes the hash over all but
 * the last part, and only then judges the fields. Both directions use the one key derived from the
 * secret at construction, so a ticket outlives a restart only if the secret stays the same.
 */
#include "board/server/tickets.h"

#include <charconv>
#include <vector>

#include "board/server/crypto.h"
#include "board/server/dates.h"
#include "board/server/limits.h"

namespace board {

namespace {
// The parts are views into the caller's text, which must outlive them. Empty parts are kept:
// "a..b" gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool parse_count(std::string_view s, int64_t& value) {
    // Eighteen digits always fit an int64_t, so a longer number is refused before parsing. "0"
    // passes, "07" does not.
    if (s.empty() || s.size() > 18 || (s.size() > 1 && s[0] == '0')) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value >= 0;
}

bool is_ticket_id(std::string_view id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}
}  // namespace

bool is_adapter_name(std::string_view name) { return name == "vga" || name == "ega" || name == "cga"; }

TicketSigner::TicketSigner(const std::string& secret) : key_(hmac_sha256(secret, "tovlak-board tickets")) {}

std::string TicketSigner::encode(const Ticket& t) const {
    const std::string body = "t1." + t.id + "." + t.board + "." + t.day + "." + std::to_string(t.calendar) + "." +
                             t.adapter + "." + std::to_string(t.issued_ms);
    return body + "." + hex(hmac_sha256(key_, body));
}

TicketCheck TicketSigner::decode(std::string_view text, Ticket& ticket) const {
    if (text.size() > max_ticket_length) return TicketCheck::malformed;
    const auto parts = split(text, '.');
    if (parts.size() != 8 || parts[0] != "t1") return TicketCheck::malformed;
    const auto mac = from_hex(parts[7]);
    if (!mac || mac->size() != 32) return TicketCheck::malformed;
    // The signed body is the text without the last part and the dot before it, just as encode
    // hashed it.
    const std::string_view body = text.substr(0, text.size() - parts[7].size() - 1);
    if (!equal_in_constant_time(*mac, hmac_sha256(key_, body))) return TicketCheck::forged;

    Ticket t;
    t.id = parts[1];
    t.board = parts[2];
    t.day = parts[3];
    t.adapter = parts[5];
    if (!is_ticket_id(t.id) || (t.board != "all" && t.board != "daily") || !day_start_seconds(t.day) ||
        !parse_count(parts[4], t.calendar) || !is_adapter_name(t.adapter) || !parse_count(parts[6], t.issued_ms))
        return TicketCheck::malformed;
    // Assigned only after every check, so a refused ticket leaves the caller's object untouched.
    ticket = std::move(t);
    return TicketCheck::genuine;
}

}  // namespace board
