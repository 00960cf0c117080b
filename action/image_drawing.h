#pragma once
// What the images of the action pieces are drawn with: the box of a cell
// they are measured from and the two shapes most of them are made of.
// Parts of an image before its accent are drawn in the current colour; with
// accent -1 the rest is drawn in the piece's accent colour, with 0 in the
// current colour too.

#include <cstdint>
#include <initializer_list>
#include <utility>

// The pixel box of cell (row, col): x from left to right, y from top,
// h the cell's height.
struct ImageBox {
    int16_t left, right, top, height;
};
ImageBox image_box(int16_t row, int16_t col);

// True for a cell whose image would reach the right edge of the screen: like
// a block there, it is not drawn at all.
bool beyond_screen(const ImageBox& box);

// A filled rectangle and a polyline.
void fill_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void polyline(std::initializer_list<std::pair<int16_t, int16_t>> points);
