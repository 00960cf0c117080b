#pragma once
// How an entry keeps the player's details (board_protocol/details.h): the
// name has its own column, as its claim is indexed; every other detail is
// kept in one JSON object, so that a new detail needs no schema step.

#include <nlohmann/json.hpp>
#include <string>

#include "board_protocol/details.h"

namespace board {

// The details but the name, as an entry's "details" column holds them.
std::string stored_details(const board_protocol::PlayerDetails& details);
// Adds to an entry's answer each detail of the stored text that the table
// knows and its check takes; what else the text holds is left out.
void add_stored_details(nlohmann::ordered_json& answer, const std::string& stored);

}  // namespace board
