/*
 * Asks a board over HTTP for an entry's recording or for the figures that describe it. Both
 * requests check the id first, since it becomes part of the URL, and set limits on the answer's
 * size and time. The recording is handed back as received, while the figures go through
 * parse_watched_entry, which refuses an answer lacking a name or a score and drops other fields
 * that do not fit. A failed download gives a reason; failed figures give only false.
 */
#include "program/board_client/watch.h"

#include <nlohmann/json.hpp>

#include "board_protocol/checks.h"
#include "board_protocol/fields.h"
#include "program/board_client/api.h"
#include "program/board_client/http.h"

namespace tovlak::board_client {

namespace {
namespace field = board_protocol::field;
using board_protocol::printable_text;

// An ISO 8601 day at the start of text (YYYY-MM-DD).
bool starts_with_day(const std::string& text) {
    if (text.size() < 10) return false;
    // Only the shape is checked: positions 4 and 7 must be dashes and the rest digits, so
    // 2027-99-99 passes too.
    for (size_t i = 0; i < 10; ++i)
        if (i == 4 || i == 7 ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
    return true;
}
}  // namespace

bool download_recording(const std::string& url, const std::string& id, std::string& recording, std::string& error,
                        const std::string& ca_file) {
    if (!valid_entry_id(id)) {
        error = "'" + id + "' is no entry of a board";
        return false;
    }
    if (!http_start(&error)) return false;
    HttpRequest request;
    request.url = url + "/api/games/" + id + "/replay";
    request.answer_limit = board_protocol::max_recording_bytes;
    request.ca_file = ca_file;
    request.timeout_ms = 30000;
    const HttpAnswer answer = http_exchange(request);
    if (!answer.reached) {
        error = url + " does not answer: " + answer.error;
        return false;
    }
    if (answer.status != 200) {
        // The board's own words: no such entry, or one it does not show yet
        // (a daily game's, while its day is open).
        error = error_message(answer.status, answer.body);
        return false;
    }
    recording = answer.body;
    return true;
}

bool parse_watched_entry(const std::string& body, WatchedEntry& entry) {
    // With exceptions turned off, malformed JSON comes back as a discarded value.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    // A missing, non-text or unprintable value becomes an empty string, so the code below needs
    // one test for all of them.
    auto text = [&](const char* key, size_t longest) -> std::string {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string() || !printable_text(it->get_ref<const std::string&>(), longest))
            return "";
        return it->get<std::string>();
    };
    auto number = [&](const char* key) -> std::optional<int64_t> {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_number_integer() || it->get<int64_t>() < 1) return std::nullopt;
        return it->get<int64_t>();
    };
    // Filled apart from entry, which stays untouched when a required field fails.
    WatchedEntry e;
    e.name = text(field::name, longest_board_name);
    const auto score = doc.find(field::score);
    if (e.name.empty() || score == doc.end() || !score->is_number_integer() || score->get<int64_t>() < 0) return false;
    e.score = score->get<int64_t>();
    e.level = number(field::level);
    e.rank = number(field::rank);
    e.entries = number(field::entries);
    // A rank beyond the number of entries cannot hold: rank 5 of 3 keeps the rank and drops the 3.
    if (e.rank && e.entries && *e.entries < *e.rank) e.entries.reset();
    // A full timestamp is cut to its day: 2027-01-03T10:00 gives 2027-01-03.
    if (const std::string date = text(field::date, board_protocol::max_date_length); starts_with_day(date))
        e.date = date.substr(0, 10);
    if (const std::string day = text(field::day, 10); starts_with_day(day)) e.day = day;
    entry = std::move(e);
    return true;
}

bool fetch_watched_entry(const std::string& url, const std::string& id, WatchedEntry& entry) {
    if (!valid_entry_id(id)) return false;
    http_start();
    HttpRequest request;
    request.url = url + "/api/games/" + id;
    request.answer_limit = board_protocol::max_entry_answer_bytes;
    request.timeout_ms = 5000;
    const HttpAnswer answer = http_exchange(request);
    return answer.reached && answer.status == 200 && parse_watched_entry(answer.body, entry);
}

std::string watched_entry_line(const WatchedEntry& entry) { return board_protocol::entry_line(entry); }

}  // namespace tovlak::board_client
