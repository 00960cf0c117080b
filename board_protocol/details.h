#pragma once
// The player's own details, kept in the settings, sent whole with each game
// and read by the board: one record, described by one table. A new detail
// is a member of PlayerDetails and a row of detail_table; the settings, the
// post's body and the board's reading of it follow from the row.

#include <cstddef>
#include <string>
#include <string_view>

#include "board_protocol/bounds.h"
#include "board_protocol/checks.h"
#include "board_protocol/fields.h"

namespace board_protocol {

struct PlayerDetails {
    std::string name;  // the board name; empty until the player gives one
    bool operator==(const PlayerDetails&) const = default;
};

struct DetailInfo {
    const char* field;    // its key in the post's body
    const char* setting;  // its key in the window's settings
    std::string PlayerDetails::*member;
    // What the board takes: printable and bounded, as the server stores and
    // shows it to anyone.
    bool (*valid)(std::string_view);
    // What it takes, in words, for the player whose setting is refused.
    std::string (*takes)();
    // A required detail must be in every post; one added later is not, so
    // that games kept by an older client still post.
    bool required;
};
inline std::string name_takes() {
    return "1 to " + std::to_string(max_name_length) + " of the name entry's characters";
}

inline const DetailInfo detail_table[] = {
    {field::name, "board_name", &PlayerDetails::name, valid_name, name_takes, true},
};

}  // namespace board_protocol
