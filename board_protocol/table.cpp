#include "board_protocol/table.h"

#include <utility>

#include "board_protocol/bounds.h"
#include "board_protocol/reasons.h"

namespace board_protocol {

namespace {
// The names of this table are all plain words: no escaping needed.
std::string quoted(const char* word) { return std::string("\"") + word + "\""; }
}  // namespace

std::string table_json() {
    std::string out = "{\"reasons\": {";
    const char* comma = "";
    for (const ReasonInfo& r : all_reasons()) {
        out += comma + quoted(r.name) + ": {\"status\": " + std::to_string(r.status) +
               ", \"refusal\": " + quoted(refusal_name(r.refusal)) + "}";
        comma = ", ";
    }
    const std::pair<const char*, size_t> bounds[] = {
        {"name", max_name_length},
        {"player_key_min", min_player_key_length},
        {"player_key_max", max_player_key_length},
        {"player_key_digits", made_player_key_digits},
        {"score", max_score},
        {"ticket", max_ticket_length},
        {"recording", max_recording_bytes},
        {"id", max_id_length},
        {"message", max_message_length},
        {"adapter", max_adapter_length},
        {"board", max_board_word_length},
        {"date", max_date_length},
        {"reason", max_reason_length},
        {"answer", max_answer_bytes},
        {"entry_answer", max_entry_answer_bytes},
    };
    out += "}, \"bounds\": {";
    comma = "";
    for (const auto& [name, value] : bounds) {
        out += comma + quoted(name) + ": " + std::to_string(value);
        comma = ", ";
    }
    return out + "}}";
}

}  // namespace board_protocol
