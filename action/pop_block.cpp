/*
 * Speckles a cell with background dots and then erases its block, without touching the arena's
 * values.
 */
#include "action/pop_block.h"

#include "game/arena.h"
#include "platform/graphics.h"
#include "platform/random.h"

void pop_block(int16_t row, int16_t col) {
    const int16_t w = geometry.cell_width, h = geometry.cell_height;
    const int16_t x0 = static_cast<int16_t>((col - 1) * w);
    const int16_t y0 = static_cast<int16_t>(geometry.arena_top + (row - 1) * h);
    if (x0 + w - 2 >= screen_width) return;
    set_colour(colour_background);
    // A cell of 20 by 20 gets 133 dots; places can repeat, so fewer pixels may change.
    const int16_t dots = static_cast<int16_t>((h * w) / 3);
    for (int16_t i = 0; i < dots; ++i) {
        // The row offset is drawn first.
        const int16_t y = static_cast<int16_t>(random_below(h) + y0 + 1);
        const int16_t x = static_cast<int16_t>(random_below(w) + x0 + 1);
        set_pixel(x, y);
    }
    // The colour is still the background's, so this erases what the dots left.
    draw_block(row, col);
}
