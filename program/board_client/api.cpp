#include "program/board_client/api.h"

#include <nlohmann/json.hpp>
#include <limits>
#include <utility>

#include "host/time_limits.h"

namespace tovlak::board {

namespace {

using nlohmann::json;

constexpr size_t longest_token = 4096;
constexpr size_t longest_message = 160;
constexpr size_t longest_id = 64;

std::optional<json> parse_object(const std::string& body) {
    json doc = json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

bool text_field(const json& doc, const char* key, size_t longest, std::string& out) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return false;
    const std::string& s = it->get_ref<const std::string&>();
    if (s.empty() || s.size() > longest) return false;
    for (unsigned char c : s)
        if (c < 32 || c > 126) return false;
    out = s;
    return true;
}

// A whole number within [least, most]; a float, a string, a number past
// 64 bits or one out of the range is none.
std::optional<int64_t> whole_number(const json& doc, const char* key, int64_t least, int64_t most) {
    auto it = doc.find(key);
    if (it == doc.end()) return std::nullopt;
    int64_t n = 0;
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

// The game's score is a 32-bit count that never goes below nothing.
constexpr int64_t highest_score = std::numeric_limits<int32_t>::max();

bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool contains(std::string_view text, std::string_view word) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t at = 0; at + word.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < word.size() && lower(text[at + i]) == word[i]) ++i;
        if (i == word.size()) return true;
    }
    return false;
}

}  // namespace

const char* board_kind_name(BoardKind kind) { return kind == BoardKind::daily ? "daily" : "all"; }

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
    if (rest.empty() || rest.front() == '/' || rest.find_first_of("?#") != std::string_view::npos) {
        error = "a board's address names a host and no query";
        return false;
    }
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    url = std::string(text);
    return true;
}

std::string ticket_request(BoardKind kind, const std::string& adapter, const std::string& player_key) {
    json request{{"board", board_kind_name(kind)}, {"adapter", adapter}};
    if (!player_key.empty()) request["player_key"] = player_key;
    return request.dump();
}

bool parse_ticket(const std::string& body, Ticket& ticket, std::string& error) {
    auto doc = parse_object(body);
    Ticket t;
    // The calendar second seeds a game the program runs: within the range
    // its own --calendar takes.
    auto calendar = doc ? whole_number(*doc, "calendar", 0, max_calendar_seconds) : std::nullopt;
    if (!doc || !text_field(*doc, "ticket", longest_token, t.token) || !calendar ||
        !text_field(*doc, "adapter", 8, t.adapter) || !text_field(*doc, "board", 16, t.board) ||
        (t.board != "all" && t.board != "daily") || !text_field(*doc, "expires", 64, t.expires)) {
        error = "the board's ticket is not one the game can use";
        return false;
    }
    t.calendar = *calendar;
    ticket = std::move(t);
    return true;
}

std::string game_post(const std::string& ticket, const std::string& name, const std::string& player_key,
                      const std::string& replay) {
    return json{{"ticket", ticket}, {"name", name}, {"player_key", player_key}, {"replay", replay}}.dump();
}

bool parse_posted_game(const std::string& body, PostedGame& posted, std::string& error) {
    auto doc = parse_object(body);
    PostedGame p;
    auto score = doc ? whole_number(*doc, "score", 0, highest_score) : std::nullopt;
    if (!doc || !score) {
        error = "the board's answer says nothing of the game";
        return false;
    }
    p.score = *score;
    text_field(*doc, "id", longest_id, p.id);
    if (auto ranks = doc->find("ranks"); ranks != doc->end() && ranks->is_object()) {
        p.rank_all = count(*ranks, "all");
        p.rank_daily = count(*ranks, "daily");
    }
    if (auto sizes = doc->find("entries"); sizes != doc->end() && sizes->is_object()) {
        p.entries_all = count(*sizes, "all");
        p.entries_daily = count(*sizes, "daily");
    }
    // A board holds its game: a size below the rank is no size.
    auto within = [](const std::optional<int64_t>& rank, std::optional<int64_t>& size) {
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
        for (const char* key : {"error", "message"}) {
            auto it = doc->find(key);
            if (it != doc->end() && it->is_string()) {
                said = it->get<std::string>();
                break;
            }
        }
    }
    std::string shown;
    for (unsigned char c : said) {
        if (shown.size() >= longest_message) {
            shown += "...";
            break;
        }
        shown += c >= 32 && c <= 126 ? static_cast<char>(c) : '?';
    }
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '.')) shown.pop_back();
    if (shown.empty()) return "HTTP status " + std::to_string(status);
    return shown;
}

std::string error_reason(const std::string& body) {
    auto doc = parse_object(body);
    if (!doc) return "";
    auto it = doc->find("reason");
    if (it == doc->end() || !it->is_string()) return "";
    const std::string& reason = it->get_ref<const std::string&>();
    if (reason.empty() || reason.size() > 32) return "";
    for (char c : reason)
        if (!(c >= 'a' && c <= 'z') && c != '_') return "";
    return reason;
}

namespace {
// The board's reasons (its README), and how the game meets each.
std::optional<Refusal> refusal_for_reason(std::string_view reason) {
    static constexpr std::pair<std::string_view, Refusal> meant[] = {
        // The one refusal of a game that leaves its ticket usable.
        {"too_early", Refusal::retry},
        {"too_many_requests", Refusal::retry},
        {"busy", Refusal::retry},
        {"unavailable", Refusal::retry},
        {"server_error", Refusal::retry},
        // Not the board's address after all: kept while its ticket lives.
        {"not_found", Refusal::retry},
        {"not_allowed", Refusal::retry},
        {"name_claimed", Refusal::name_taken},
        {"ticket_used", Refusal::already_there},
        {"already_posted", Refusal::already_there},
        {"malformed", Refusal::never},
        {"bad_ticket", Refusal::never},
        {"ticket_expired", Refusal::never},
        {"ticket_mismatch", Refusal::never},
        {"not_scored", Refusal::never},
        {"too_large", Refusal::never},
    };
    for (const auto& [word, refusal] : meant)
        if (word == reason) return refusal;
    return std::nullopt;
}
}  // namespace

Refusal classify_refusal(long status, std::string_view reason, std::string_view message) {
    if (auto known = refusal_for_reason(reason)) return *known;
    // An older board, or a reason this game does not know: the status, and
    // the words of the message.
    if (status == 409) {
        if (contains(message, "name")) return Refusal::name_taken;
        return Refusal::already_there;
    }
    // Too early ("arrived 3 s after its ticket, but takes 95 s to play") is
    // the one refusal of a game that leaves its ticket usable.
    if (status == 422 && (contains(message, "arrived") || contains(message, "early"))) return Refusal::retry;
    if (status == 400 || status == 413 || status == 422) return Refusal::never;
    // Expired, forged or unknown tickets are refused for good too.
    if (status == 403 || status == 410) return Refusal::never;
    return Refusal::retry;
}

bool valid_board_name(std::string_view name) {
    if (name.empty() || name.size() > longest_board_name) return false;
    bool seen_glyph = false;
    for (unsigned char c : name) {
        if (c < 32 || c > 126) return false;
        seen_glyph = seen_glyph || c != ' ';
    }
    return seen_glyph;
}

bool valid_entry_id(std::string_view id) {
    if (id.empty() || id.size() > longest_id) return false;
    for (char c : id)
        if (!is_id_char(c)) return false;
    return true;
}

std::string group_digits(int64_t n) {
    // The magnitude in unsigned arithmetic: -INT64_MIN does not fit int64_t.
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string standing_line(const PostedGame& posted, const std::string& board) {
    auto rank = [](int64_t r, const std::optional<int64_t>& of) {
        std::string s = "rank " + group_digits(r);
        if (of) s += " of " + group_digits(*of);
        return s;
    };
    const std::string score = "score " + group_digits(posted.score);
    if (board == "daily" && posted.rank_daily) {
        std::string line = score + ": " + rank(*posted.rank_daily, posted.entries_daily) + " on today's board";
        if (posted.rank_all) line += ", " + rank(*posted.rank_all, posted.entries_all) + " of all time";
        return line;
    }
    if (posted.rank_all) return score + ": " + rank(*posted.rank_all, posted.entries_all) + " on the all-time board";
    return score + ": on the board";
}

}  // namespace tovlak::board
