// Placeholder until text output lands.
#include "platform/text_screen.h"

#include "platform/framebuffer.h"
#include "platform/host/host.h"

namespace {
int16_t row = 1, column = 1;
}
void set_text_position(int16_t r, int16_t c) { row = r; column = c; }
void set_text_colour(int16_t) {}
void output_text(const char* text) {
    if (!framebuffer.graphics) tovlak::host().write_stdout(text);
}
void show_cursor(int16_t) {}
int16_t text_row() { return row; }
int16_t text_column() { return column; }
