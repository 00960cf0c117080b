/*
 * Puts text on screen by setting the position first, then writing there.
 */
#include "screens/page_text.h"

#include "platform/code_page.h"
#include "platform/text_screen.h"

void write_page_text(int16_t row, int16_t column, const char* utf8) {
    set_text_position(row, column);
    // The converted text need only last until this statement ends.
    output_text(cp437_text(utf8).c_str());
}

void blank_text_rows(int16_t first_row, int16_t count) {
    const std::string blanks(80, ' ');
    for (int16_t r = 0; r < count; ++r) {
        set_text_position(static_cast<int16_t>(first_row + r), 1);
        output_text(blanks.c_str());
    }
}
