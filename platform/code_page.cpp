/*
 * Packs the host's converted character codes into a byte string.
 */
#include "platform/code_page.h"

#include "host/cp437.h"

std::string cp437_text(std::string_view utf8) {
    std::string out;
    // Codes above 127 turn negative where char is signed.
    for (int c : tovlak::cp437_from_utf8(utf8)) out += static_cast<char>(c);
    return out;
}
