/*
 * Turns text sent by clients, such as JSON bodies, entry ids, board cursors and query strings,
 * into checked values, with nullopt for what is absent or does not parse. The functions share no
 * state. A handler takes a raw value out of the query with query_value and passes it to a parser,
 * which bounds it before it reaches the storage.
 */
#include <charconv>
#include <cstdint>

#include "board/server/api.h"

namespace board {

std::optional<nlohmann::json> parse_json_object(const std::string& body) {
    bool too_deep = false;
    auto limit_depth = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > 4) too_deep = true;
        return !too_deep;
    };
    nlohmann::json j = nlohmann::json::parse(body, limit_depth, false);
    // Refusing a value in the callback only drops it from the result, which could still be an
    // object, so the flag is tested as well. Depth starts at 0 for the outermost value. With
    // exceptions off, broken text comes back as discarded.
    if (too_deep || j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

std::optional<int64_t> parse_entry_id(const std::string& text) {
    // Eighteen digits fit int64_t. The first digit rules out zero, signs and leading zeros, so an
    // id has one spelling and callers can use 0 for none.
    if (text.empty() || text.size() > 18 || text[0] < '1' || text[0] > '9') return std::nullopt;
    int64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

std::optional<BoardCursor> parse_cursor(const std::string& text) {
    const size_t dot = text.find('.');
    // The score may take ten characters, as INT32_MAX does, and the id eighteen.
    if (dot == std::string::npos || dot == 0 || dot > 10 || text.size() - dot > 19) return std::nullopt;
    int64_t score = 0, id = 0;
    const char *first = text.data(), *last = first + text.size();
    auto [score_end, e1] = std::from_chars(first, first + dot, score);
    auto [id_end, e2] = std::from_chars(first + dot + 1, last, id);
    if (e1 != std::errc() || e2 != std::errc() || score_end != first + dot || id_end != last || score < 0 ||
        score > INT32_MAX || id < 0 || id == INT64_MAX)
        return std::nullopt;
    return BoardCursor{static_cast<int32_t>(score), id};
}

std::optional<std::string> query_value(const std::string& query, const std::string& name) {
    std::optional<std::string> found;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        // The name is compared undecoded. A later pair replaces an earlier one, and a name without
        // "=" gives an empty value, not nullopt.
        if (pair.substr(0, eq) == name) {
            std::string value;
            const std::string raw = eq == std::string::npos ? "" : pair.substr(eq + 1);
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '%' && i + 2 < raw.size()) {
                    int v = 0;
                    auto [p, ec] = std::from_chars(raw.data() + i + 1, raw.data() + i + 3, v, 16);
                    if (ec == std::errc() && p == raw.data() + i + 3) {
                        value += static_cast<char>(v);
                        i += 2;
                        continue;
                    }
                }
                value += raw[i] == '+' ? ' ' : raw[i];
            }
            found = value;
        }
        start = end + 1;
    }
    return found;
}

}  // namespace board
