#pragma once
// Writing the attract cycle's pages: lines kept as UTF-8 in the source and
// put on screen in the PC character set.

#include <cstdint>
#include <string>

// Writes the line at (row, column) in the current text colour.
void write_page_text(int16_t row, int16_t column, const char* utf8);
// Writes `count` rows of 80 blanks from (first_row, 1).
void blank_text_rows(int16_t first_row, int16_t count);
