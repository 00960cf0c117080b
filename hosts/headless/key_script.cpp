/*
 * Reads a keys script line by line into timed key codes for the headless host. Each line is split
 * at white space into a time, a key name and an optional comment, and the name is looked up as a
 * code. The first bad line ends the parse with a message that gives its number.
 */
#include "hosts/headless/key_script.h"

#include <charconv>
#include <cstdint>
#include <sstream>

#include "toolbox/escaped_text.h"
#include "host/pc_scan_codes.h"

namespace tovlak {

// Names match by exact case, so "up" is unknown. Space needs a name because white space separates
// the words.
int key_code_for_name(const std::string& name) {
    static const struct { const char* name; int code; } named[] = {
        {"Up", extended_key_code(scan::up)},     {"Down", extended_key_code(scan::down)},
        {"Left", extended_key_code(scan::left)}, {"Right", extended_key_code(scan::right)},
        {"PgDn", extended_key_code(scan::page_down)}, {"Del", extended_key_code(scan::del)},
        {"F10", extended_key_code(scan::f10)},   {"Space", ascii::space},
        {"Enter", ascii::enter},                 {"Esc", ascii::escape},
        {"Backspace", ascii::backspace},         {"Break", -1},
    };
    for (const auto& n : named)
        if (name == n.name) return n.code;
    // Only the visible ASCII characters, 33 to 126, stand for themselves; "7" gives 55.
    if (name.size() == 1 && name[0] > 32 && name[0] < 127) return static_cast<unsigned char>(name[0]);
    return 0;
}

bool parse_key_script(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        // A '#' starts a comment, unless it is the key itself ("100 #").
        std::istringstream words(line);
        std::string ms_text, key_name, rest;
        if (!(words >> ms_text) || ms_text[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why + ": " + escaped(line);
            return false;
        };
        int64_t ms = 0;
        auto [end, ec] = std::from_chars(ms_text.data(), ms_text.data() + ms_text.size(), ms);
        // The end test refuses trailing characters, as in "100ms", which from_chars alone would
        // accept as 100.
        if (ec != std::errc() || end != ms_text.data() + ms_text.size() || ms < 0 || ms > max_virtual_ms)
            return fail("expected a time in milliseconds, 0 to " + std::to_string(max_virtual_ms));
        if (!(words >> key_name)) return fail("expected a key after the time");
        // "100 a # jump" passes, while "100 # jump" fails, since there '#' is the key.
        if (words >> rest && rest[0] != '#') return fail("unexpected text after the key");
        int code = key_code_for_name(key_name);
        if (code == 0) return fail("unknown key '" + escaped(key_name) + "'");
        // Keys are appended in file order, and those before a bad line stay in the vector when the
        // parse fails.
        keys.push_back({ms, code});
    }
    return true;
}

}  // namespace tovlak
