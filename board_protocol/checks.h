#pragma once
// What a client takes from the board's answers before it shows or keeps
// any of it, and what it sends.

#include <cstddef>
#include <string>
#include <string_view>

namespace board_protocol {

// A name the board accepts: 1 to max_name_length of the name entry's
// characters (printable ASCII), not all blanks.
bool valid_name(std::string_view name);
// An entry's id as it may stand in an address.
bool valid_entry_id(std::string_view id);
// A string of an answer fit to show: 1 to `longest` printable characters.
bool printable_text(std::string_view text, size_t longest);

// The message of an error answer as it may be shown: printable characters
// only, cut short past max_message_length, no trailing blanks or stops;
// "HTTP status N" when it says nothing.
std::string shown_message(long status, std::string_view said);

}  // namespace board_protocol
