#pragma once
// 80 x 25 character cells over the graphics screen, in the PC character set.

#include <cstdint>

void set_text_position(int16_t row, int16_t column);
void set_text_colour(int16_t colour);
// Writes CP437 bytes at the cursor: glyph in the text colour, the rest of the
// cell in colour 0; "\n" goes to column 1 of the next row; wraps after column
// 80; scrolls the screen one text row when the cursor passes row 25.
void output_text(const char* text);
// Writes text that comes from a file: every byte is drawn as its glyph,
// control bytes included, none is acted on, and nothing goes past column
// 80, so the cursor never leaves the row and the screen never scrolls.
void output_glyphs(const char* text);
void show_cursor(int16_t on);

// Where the text cursor stands (1-based), for the console and tests.
int16_t text_row();
int16_t text_column();
