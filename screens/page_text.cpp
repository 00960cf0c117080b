#include "screens/page_text.h"

#include "host/cp437.h"
#include "platform/text_screen.h"

std::string cp437_line(const char* utf8) {
    std::string out;
    for (int c : tovlak::cp437_from_utf8(utf8)) out += static_cast<char>(c);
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
