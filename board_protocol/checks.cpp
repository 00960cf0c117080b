/*
 * Tests names, ids and answer strings byte by byte against the protocol's bounds, and turns an
 * error answer's text into something that can be shown whatever bytes it held.
 */
#include "board_protocol/checks.h"

#include "board_protocol/bounds.h"

namespace board_protocol {

namespace {
bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
}  // namespace

bool printable_text(std::string_view text, size_t longest) {
    if (text.empty() || text.size() > longest) return false;
    for (unsigned char c : text)
        if (c < 32 || c > 126) return false;
    return true;
}

bool valid_name(std::string_view name) {
    // The first test already refuses an empty or overlong name, so the second only has to find one
    // character that isn't a blank.
    return printable_text(name, max_name_length) && name.find_first_not_of(' ') != std::string_view::npos;
}

bool valid_entry_id(std::string_view id) {
    if (id.empty() || id.size() > max_id_length) return false;
    for (char c : id)
        if (!is_id_char(c)) return false;
    return true;
}

std::string shown_message(long status, std::string_view said) {
    std::string shown;
    for (unsigned char c : said) {
        if (shown.size() >= max_message_length) {
            shown += "...";
            break;
        }
        shown += c >= 32 && c <= 126 ? static_cast<char>(c) : '?';
    }
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '.')) shown.pop_back();
    // Tested after the trimming, so a message of only blanks and stops gets the status too.
    if (shown.empty()) return "HTTP status " + std::to_string(status);
    return shown;
}

}  // namespace board_protocol
