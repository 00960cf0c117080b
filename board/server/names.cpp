/*
 * Checks names and player keys, and derives from them the forms that are stored, compared and
 * shown. The two checks give an empty string for good input and otherwise a sentence saying what
 * is wrong. Name claims are made in two ways, in C++ and as SQL, from one table of look-alikes;
 * the two must give the same text for the same name.
 */
#include "board/server/names.h"

#include "board/server/crypto.h"
#include "board/server/limits.h"
#include "board_protocol/checks.h"
#include "host/cp437.h"

namespace board {

// Which of the protocol's rules the name breaks, said for the player.
std::string name_problem(std::string_view name) {
    if (board_protocol::valid_name(name)) return {};
    if (name.size() > max_name_length)
        return "the name is longer than " + std::to_string(max_name_length) + " characters";
    // True for no characters at all as well as for spaces alone.
    if (name.find_first_not_of(' ') == std::string_view::npos) return "the name is empty";
    return "the name may hold only the characters of the game's name entry (space to ~)";
}

namespace {
// Each class of look-alikes, led by the character its members fold to.
const char* const look_alike_classes[] = {"li|1", "o0c", ":;", "z2", "nm"};

char folded(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* group : look_alike_classes)
        for (const char* member = group; *member; ++member)
            if (*member == c) return group[0];
    return c;
}
}  // namespace

// For example, "MOON 2" becomes "noonz".
std::string name_claim(std::string_view name) {
    std::string claim;
    for (char c : name)
        if (c != ' ') claim += folded(c);
    return claim;
}

std::string name_claim_sql(const std::string& expression) {
    std::string sql = "replace(lower(" + expression + "), ' ', '')";
    // The classes share no character, so the order of the replacements does not matter; each
    // class's leader is skipped, as it stands for itself.
    for (const char* group : look_alike_classes)
        for (const char* member = group + 1; *member; ++member)
            sql = "replace(" + sql + ", '" + *member + "', '" + group[0] + "')";
    return sql;
}

std::string player_key_problem(std::string_view key) {
    if (key.size() < min_player_key_length || key.size() > max_player_key_length)
        return "the player key must be " + std::to_string(min_player_key_length) + " to " +
               std::to_string(max_player_key_length) + " characters long";
    for (unsigned char c : key)
        if (c <= 32 || c > 126) return "the player key may hold only printable characters without spaces";
    return {};
}

std::string player_hash(std::string_view key) { return hex(sha256(key)); }

std::string name_html(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        // Escaping looks at the character shown, not the byte stored; a zero byte becomes a space.
        const char32_t u = c == 0 ? U' ' : char32_t(::cp437_unicode[c]);
        switch (u) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // UTF-8 by hand: U+00E9 becomes C3 A9, U+2588 becomes E2 96 88. Three bytes are
            // enough, as code page 437 has nothing above U+FFFF.
            if (u < 0x80) {
                out += static_cast<char>(u);
            } else if (u < 0x800) {
                out += static_cast<char>(0xC0 | u >> 6);
                out += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | u >> 12);
                out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
                out += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
    }
    return out;
}

}  // namespace board
