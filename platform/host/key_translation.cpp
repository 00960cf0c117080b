/*
 * Turns host input into what the game's keyboard understands. translate_key handles keys known by
 * their position, such as commands, control keys and extended keys, while cp437_from_utf8 turns
 * typed text into CP437 codes. Neither keeps state between calls.
 */
#include "platform/host/key_translation.h"

#include "platform/host/pc_scan_codes.h"

namespace tovlak {

namespace {
// Unicode code points of the CP437 characters 128 to 255.
constexpr char32_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII 0x20 to 0x7E maps to itself; other characters are searched for in the table, whose index
// plus 128 is the code. Control characters and characters not in the table give -1.
int cp437_of(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    for (int i = 0; i < 128; ++i)
        if (cp437_high[i] == c) return 128 + i;
    return -1;
}

KeyMeaning stroke(int ascii, int scan = 0) { return {KeyAction::keystroke, ascii, scan}; }
}  // namespace

// The order of the tests matters: Alt+Enter has to be caught before the switch, or it would arrive
// as an ordinary Enter, character 13. A key that no test claims returns an empty KeyMeaning.
KeyMeaning translate_key(const KeyPress& k) {
    if (k.ctrl && (k.hid == hid::c || k.hid == hid::pause)) return {KeyAction::break_key, 0, 0};
    if (k.hid == hid::f11 || (k.alt && (k.hid == hid::enter || k.hid == hid::kp_enter))) {
        // A held key must not flip the window back and forth.
        return {k.repeat ? KeyAction::none : KeyAction::toggle_fullscreen, 0, 0};
    }
    if (k.hid == hid::f12) return {k.repeat ? KeyAction::none : KeyAction::screenshot, 0, 0};
    switch (k.hid) {
    case hid::enter:
    case hid::kp_enter: return stroke(13);
    case hid::escape: return stroke(27);
    case hid::backspace: return stroke(8);
    case hid::tab: return stroke(9);
    default: break;
    }
    // A scan code of zero means the table has none for this key, so the search goes on.
    if (int scan = pc_scan_code(k.hid)) return stroke(0, scan);
    // With Num Lock on, the keypad's scan codes are not looked up.
    if (!k.num_lock)
        if (int scan = pc_keypad_scan_code(k.hid)) return stroke(0, scan);
    return {};
}

std::vector<int> cp437_from_utf8(std::string_view text) {
    std::vector<int> out;
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits tell how many continuation bytes follow: 0 to 3, or -1 for a
        // byte that cannot start a character.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size()) {
            ++i;  // a stray byte
            continue;
        }
        // Keeps the lead byte's payload bits. For C3 A9, C3 gives 3, and joining the low six bits
        // of A9 makes 0xE9, which is CP437 code 130.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int j = 1; j <= extra; ++j) {
            auto cont = static_cast<unsigned char>(text[i + j]);
            if ((cont & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (cont & 0x3F);
        }
        // After a bad sequence only the lead byte is skipped, so a good character behind it is
        // kept: C3 41 still yields 65.
        i += ok ? extra + 1 : 1;
        if (!ok) continue;
        int code = cp437_of(c);
        if (code >= 0) out.push_back(code);
    }
    return out;
}

}  // namespace tovlak
