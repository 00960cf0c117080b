/*
 * Builds the JSON bodies sent to a board and reads its answers back into checked structs; the
 * network calls are made elsewhere. The readers parse without exceptions, gather the fields in a
 * local and hand it over at the end, so a refused answer leaves the caller's struct as it was. An
 * error answer is read two ways: as a line to show, and as a reason word that classify_refusal
 * weighs with the status.
 */
#include "program/board_client/api.h"

#include <nlohmann/json.hpp>
#include <limits>
#include <utility>

#include "board_protocol/fields.h"
#include "host/time_limits.h"

namespace tovlak::board_client {

namespace {

using nlohmann::json;
using namespace board_protocol;

// The false turns off the parser's exceptions: a malformed body comes back as a discarded value
// and gives nullopt, as does valid JSON that is an array or a bare number.
std::optional<json> parse_object(const std::string& body) {
    json doc = json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

// Leaves out untouched on failure, so a caller may ignore the result and keep its default, as
// parse_posted_game does with the id.
bool text_field(const json& doc, const char* key, size_t longest, std::string& out) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return false;
    const std::string& s = it->get_ref<const std::string&>();
    if (!printable_text(s, longest)) return false;
    out = s;
    return true;
}

// A whole number within [least, most]; a float, a string, a number past
// 64 bits or one out of the range is none.
std::optional<int64_t> whole_number(const json& doc, const char* key, int64_t least, int64_t most) {
    auto it = doc.find(key);
    if (it == doc.end()) return std::nullopt;
    int64_t n = 0;
    // The library counts an unsigned number as an integer too, so this case has to come first:
    // 9223372036854775808 would otherwise turn negative in the conversion instead of being
    // refused.
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        n = static_cast<int64_t>(u);
    } else if (it->is_number_integer()) {
        n = it->get<int64_t>();
    } else {
        return std::nullopt;
    }
    if (n < least || n > most) return std::nullopt;
    return n;
}

// A rank or a size: a positive whole number.
std::optional<int64_t> count(const json& doc, const char* key) {
    return whole_number(doc, key, 1, std::numeric_limits<int64_t>::max());
}

constexpr int64_t highest_score = max_score;

}  // namespace

const char* board_kind_name(BoardKind kind) { return kind == BoardKind::daily ? field::daily : field::all; }

bool normalise_board_url(std::string_view text, std::string& url, std::string& error) {
    std::string_view rest;
    if (text.rfind("http://", 0) == 0) rest = text.substr(7);
    else if (text.rfind("https://", 0) == 0) rest = text.substr(8);
    else {
        error = "a board's address starts with http:// or https://";
        return false;
    }
    for (unsigned char c : text)
        if (c <= 32 || c >= 127) {
            error = "a board's address has no blanks or control characters";
            return false;
        }
    // A first character other than a slash also stops the trimming below from eating into the
    // scheme. A trailing host/club// becomes host/club, to which the client appends paths that
    // begin with a slash.
    if (rest.empty() || rest.front() == '/' || rest.find_first_of("?#") != std::string_view::npos) {
        error = "a board's address names a host and no query";
        return false;
    }
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    url = std::string(text);
    return true;
}

std::string ticket_request(BoardKind kind, const std::string& adapter, const std::string& player_key) {
    json request{{field::board, board_kind_name(kind)}, {field::adapter, adapter}};
    if (!player_key.empty()) request[field::player_key] = player_key;
    return request.dump();
}

bool parse_ticket(const std::string& body, Ticket& ticket, std::string& error) {
    auto doc = parse_object(body);
    Ticket t;
    // The calendar second seeds a game the program runs: within the range
    // its own --calendar takes.
    auto calendar = doc ? whole_number(*doc, field::calendar, 0, max_calendar_seconds) : std::nullopt;
    if (!doc || !text_field(*doc, field::ticket, max_ticket_length, t.token) || !calendar ||
        !text_field(*doc, field::adapter, max_adapter_length, t.adapter) ||
        !text_field(*doc, field::board, max_board_word_length, t.board) ||
        (t.board != field::all && t.board != field::daily) ||
        !text_field(*doc, field::expires, max_date_length, t.expires)) {
        error = "the board's ticket is not one the game can use";
        return false;
    }
    t.calendar = *calendar;
    ticket = std::move(t);
    return true;
}

// Walks detail_table through its member pointers, so the table decides what is sent. A required
// detail goes out even when empty, an optional one is then left out.
std::string game_post(const std::string& ticket, const board_protocol::PlayerDetails& details,
                      const std::string& player_key, const std::string& replay) {
    json post{{field::ticket, ticket}, {field::player_key, player_key}, {field::replay, replay}};
    for (const auto& detail : board_protocol::detail_table) {
        const std::string& value = details.*detail.member;
        if (detail.required || !value.empty()) post[detail.field] = value;
    }
    return post.dump();
}

// The score alone decides whether the answer counts: a missing id, rank or size leaves its field
// empty and the result is still true.
bool parse_posted_game(const std::string& body, PostedGame& posted, std::string& error) {
    auto doc = parse_object(body);
    PostedGame p;
    auto score = doc ? whole_number(*doc, field::score, 0, highest_score) : std::nullopt;
    if (!doc || !score) {
        error = "the board's answer says nothing of the game";
        return false;
    }
    p.score = *score;
    text_field(*doc, field::id, max_id_length, p.id);
    if (auto ranks = doc->find(field::ranks); ranks != doc->end() && ranks->is_object()) {
        p.rank_all = count(*ranks, field::all);
        p.rank_daily = count(*ranks, field::daily);
    }
    if (auto sizes = doc->find(field::entries); sizes != doc->end() && sizes->is_object()) {
        p.entries_all = count(*sizes, field::all);
        p.entries_daily = count(*sizes, field::daily);
    }
    // A board holds its game: a size below the rank is no size.
    auto within = [](const std::optional<int64_t>& rank, std::optional<int64_t>& size) {
        // Rank 12 with size 5 loses the size and keeps the rank; a size that comes without a rank
        // goes too.
        if (!rank || (size && *size < *rank)) size.reset();
    };
    within(p.rank_all, p.entries_all);
    within(p.rank_daily, p.entries_daily);
    posted = std::move(p);
    return true;
}

std::string error_message(long status, const std::string& body) {
    std::string said;
    if (auto doc = parse_object(body)) {
        // The first key that holds a string wins, even an empty one. The raw text still has to
        // pass through shown_message below.
        for (const char* key : {field::error, "message"}) {
            auto it = doc->find(key);
            if (it != doc->end() && it->is_string()) {
                said = it->get<std::string>();
                break;
            }
        }
    }
    return shown_message(status, said);
}

// A reason with a character outside a to z and underscore is dropped whole, not trimmed: too_early
// passes, Too-early gives an empty string.
std::string error_reason(const std::string& body) {
    auto doc = parse_object(body);
    if (!doc) return "";
    auto it = doc->find(field::reason);
    if (it == doc->end() || !it->is_string()) return "";
    const std::string& reason = it->get_ref<const std::string&>();
    if (reason.empty() || reason.size() > max_reason_length) return "";
    for (char c : reason)
        if (!(c >= 'a' && c <= 'z') && c != '_') return "";
    return reason;
}

Refusal classify_refusal(long status, std::string_view reason) { return refusal_for(static_cast<int>(status), reason); }

}  // namespace tovlak::board_client
