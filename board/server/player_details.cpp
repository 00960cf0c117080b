/*
 * Writes a player's details as JSON text and reads that text back into an answer. Both ways walk
 * the same detail_table, so a row added there is stored and answered without a change here, and
 * both leave the name out through kept_apart.
 */
#include "board/server/player_details.h"

namespace board {

namespace {
bool kept_apart(const board_protocol::DetailInfo& detail) {
    return detail.member == &board_protocol::PlayerDetails::name;
}
}  // namespace

std::string stored_details(const board_protocol::PlayerDetails& details) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& detail : board_protocol::detail_table)
        if (const std::string& value = details.*detail.member; !kept_apart(detail) && !value.empty())
            doc[detail.field] = value;
    return doc.dump();
}

void add_stored_details(nlohmann::ordered_json& answer, const std::string& stored) {
    // With exceptions off, broken text parses to a discarded value, which is no object, so it adds
    // nothing.
    const auto doc = nlohmann::json::parse(stored, nullptr, false);
    if (!doc.is_object()) return;
    for (const auto& detail : board_protocol::detail_table) {
        const auto it = doc.find(detail.field);
        if (kept_apart(detail) || it == doc.end() || !it->is_string()) continue;
        const std::string& value = it->get_ref<const std::string&>();
        // Checked again on reading, so a value stored under an older rule is left out once its
        // check refuses it.
        if (detail.valid(value)) answer[detail.field] = value;
    }
}

}  // namespace board
