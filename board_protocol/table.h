#pragma once
// The protocol as one JSON object, for the page, which takes the board's
// words and bounds from the game's module rather than keeping its own:
// {"reasons": {word: {"status", "refusal"}}, "bounds": {name: value}}.

#include <string>

namespace board_protocol {

std::string table_json();

}  // namespace board_protocol
