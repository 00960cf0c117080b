#include "screens/page_text.h"

#include "platform/text_screen.h"

namespace {

struct BoxChar {
    char32_t code_point;
    char cp437;
};
constexpr BoxChar box_chars[] = {
    {U'─', '\xC4'}, {U'│', '\xB3'}, {U'┌', '\xDA'}, {U'┐', '\xBF'}, {U'└', '\xC0'},
    {U'┘', '\xD9'}, {U'┤', '\xB4'}, {U'├', '\xC3'}, {U'╥', '\xD2'}, {U'╨', '\xD0'},
};

char cp437_of(char32_t c) {
    for (const BoxChar& b : box_chars)
        if (b.code_point == c) return b.cp437;
    return '?';
}

}  // namespace

std::string cp437_line(const char* utf8) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p++);
            continue;
        }
        int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : 1;
        char32_t c = *p++ & (0x3F >> extra);
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
        out += cp437_of(c);
    }
    return out;
}

void write_page_text(int16_t row, int16_t column, const char* utf8) {
    set_text_position(row, column);
    output_text(cp437_line(utf8).c_str());
}

void blank_text_rows(int16_t first_row, int16_t count) {
    const std::string blanks(80, ' ');
    for (int16_t r = 0; r < count; ++r) {
        set_text_position(static_cast<int16_t>(first_row + r), 1);
        output_text(blanks.c_str());
    }
}
