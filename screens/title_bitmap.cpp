/*
 * Holds a word as rows of characters and draws one arena block for each '#'.
 */
#include "screens/title_bitmap.h"

#include "game/arena.h"
#include "platform/graphics.h"

// The extra column holds each string's terminator; the drawing loops stop before it.
const char title_bitmap[title_bitmap_rows][title_bitmap_columns + 1] = {
    "##### .##. #...# #... .##. #..#",
    "..#.. #..# #...# #... #..# #.#.",
    "..#.. #..# #...# #... #### ##..",
    "..#.. #..# .#.#. #... #..# #.#.",
    "..#.. .##. ..#.. #### #..# #..#",
};

void draw_title_bitmap() {
    set_colour(colour_blue);
    for (int16_t i = 0; i < title_bitmap_rows; ++i)
        for (int16_t j = 0; j < title_bitmap_columns; ++j)
            if (title_bitmap[i][j] == '#') draw_block(static_cast<int16_t>(i + 2), static_cast<int16_t>(j + 2));
}
