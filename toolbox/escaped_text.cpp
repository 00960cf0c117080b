/*
 * Builds message text from raw bytes, judging each byte alone, so a UTF-8 letter comes out as
 * several escapes.
 */
#include "toolbox/escaped_text.h"

#include <cstdio>

namespace tovlak {

std::string escaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            // Four characters and the null: byte 10 gives \x0a.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace tovlak
