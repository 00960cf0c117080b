/*
 * Turns arena cells into pixel boxes and wraps drawing calls the images share; with cells 20
 * pixels wide, column 3 gives left 40 and right 60, the first pixel of the next cell.
 */
#include "action/image_drawing.h"

#include "game/arena.h"
#include "platform/graphics.h"

ImageBox image_box(int16_t row, int16_t col) {
    return ImageBox{
        static_cast<int16_t>((col - 1) * geometry.cell_width),
        static_cast<int16_t>(col * geometry.cell_width),
        static_cast<int16_t>(geometry.arena_top + (row - 1) * geometry.cell_height),
        geometry.cell_height,
    };
}

bool beyond_screen(const ImageBox& box) { return box.right - 2 >= screen_width; }

void fill_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_rectangle(fill_solid, x1, y1, x2, y2);
}

void polyline(std::initializer_list<std::pair<int16_t, int16_t>> points) {
    bool first = true;
    for (auto [x, y] : points) {
        // The first point only places the pen.
        if (first) move_to(x, y);
        else line_to(x, y);
        first = false;
    }
}
