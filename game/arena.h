#pragma once
// The playfield, the mapping of its cells to the screen, the palette, and
// the block drawing every other part of the game uses.

#include <cstdint>

#include "game/constants.h"

// Cell values: 0 empty, 1 to 15 a block of that colour, -1 to -15 a super
// block of colour -value.
extern int16_t arena[arena_rows][arena_columns];
inline int16_t& cell(int r, int c) { return arena[r][c]; }
void clear_arena();

struct ScreenGeometry {
    int16_t cell_width = 19;
    int16_t cell_height = 19;
    int16_t arena_top = 30;
    int16_t bottom_row = 24;
};
extern ScreenGeometry geometry;

// The palette table (0x00BBGGRR, 6 bits a component) that every pass loads,
// and its entries by how they look: index 0 is the background.
extern const uint32_t palette_table[16];
enum PaletteIndex : int16_t {
    colour_background = 0, colour_orange = 1, colour_red_orange = 2, colour_violet = 3,
    colour_green = 4, colour_bright_green = 5, colour_pink = 6, colour_magenta = 7,
    colour_sky_blue = 8, colour_cyan = 9, colour_red = 10, colour_lavender = 11,
    colour_blue = 12, colour_dark_red = 13, colour_yellow = 14, colour_white = 15,
};

// Draw a block (or super block) in the current colour; nothing for rows
// outside 1 to 15, columns below 1, or a cell reaching x = 640.
void draw_block(int16_t r, int16_t c);
void draw_super_block(int16_t r, int16_t c);  // leaves the colour at 15
// Only the board's verifier counts without drawing: the page's module goes
// without the shortcuts for counting blocks.
#ifdef __EMSCRIPTEN__
constexpr bool block_counting_shortcuts = false;
#else
constexpr bool block_counting_shortcuts = true;
#endif
// Only counting: the blocks of a piece's matrix (its top left cell at row,
// col) charged at once, as draw_block would charge them one by one, and the
// cursor left where the last would leave it. False, and nothing charged,
// when drawing or when a block would not be drawn whole: the caller draws
// them one by one.
bool count_matrix_blocks(int16_t row, int16_t col, const int16_t (&matrix)[4][4]);
// Only counting: `blocks` plain blocks drawn in turn among rows top to
// bottom of column c (each of them drawn), charged at once, the cursor left
// where drawing the block of row last leaves it. False, with nothing
// charged, when they cannot be.
bool count_column_blocks(int16_t c, int16_t top, int16_t bottom, int blocks, int16_t last);
// Draws the cell as the arena holds it: a super block for a negative value,
// otherwise a block in the value's colour (0 paints the empty cell).
void draw_cell(int16_t r, int16_t c);
void redraw_arena();
void flash_background(int16_t k);
void restore_background();
