#include "screens/status_bar.h"

#include <algorithm>
#include <charconv>

#include "game/arena.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "platform/graphics.h"
#include "platform/text_screen.h"

namespace {
// Code page 437 line drawing: double corners, tees and rules.
#define DOUBLE_RULE_13 "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
#define DOUBLE_RULE_39 DOUBLE_RULE_13 DOUBLE_RULE_13 DOUBLE_RULE_13

const char title_line[] =
    "  T O V L A K      HIGH Score:           Score:          Level:      Tovs:     \n";
const char frame_line[] = "\xC9" DOUBLE_RULE_39 "\xD1" DOUBLE_RULE_39;
const char bottom_line[] =
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5"
    "     column(s) to fill  "
    "\xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCF"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5"
    "             "
    "\xC6\xCD\xCD\xCD\xCD\xCD\xCD";

// Shared by the value writers, as small as the widest value needs.
char value_text[20];

// value_text = v in decimal, right-aligned in at least width characters,
// then tail: printf's "%*ld" without its cost, as the bar is rewritten after
// every piece.
void format_value(long v, int width = 0, const char* tail = "") {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    const int n = static_cast<int>(end - digits);
    char* out = value_text;
    for (int pad = width - n; pad > 0; --pad) *out++ = ' ';
    out = std::copy(digits, end, out);
    while (*tail) *out++ = *tail++;
    *out = 0;
}

void write_at(int16_t row, int16_t column) {
    set_text_position(row, column);
    output_text(value_text);
}
}  // namespace

void draw_status_frame() {
    clear_screen(0);
    set_text_position(1, 1);
    output_text(title_line);
    output_text(frame_line);
    set_text_position(geometry.bottom_row, 1);
    output_text(bottom_line);
}

void show_status() {
    set_text_colour(colour_yellow);
    format_value(game.columns_to_fill, 3);
    write_at(geometry.bottom_row, 11);
    format_value(game.high_score);
    write_at(1, 32);
    format_value(game.score);
    write_at(1, 49);
    format_value(game.level);
    write_at(1, 65);
    show_tovlaks();
}

void show_tovlaks() {
    set_text_colour(colour_white);
    format_value(game.tovlaks_in_hand, 0, " ");
    write_at(1, 76);
}

void show_next_piece_name() {
    const PieceDef& next = piece_catalogue[game.next_piece];
    set_text_position(geometry.bottom_row, 63);
    set_text_colour(next.colour > 0 ? next.colour : int16_t{colour_white});
    output_text(next.name);
    set_text_colour(colour_white);
}
