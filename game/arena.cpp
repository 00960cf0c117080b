// The arena grid, the palette table and the drawing of blocks.
#include "game/arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/graphics.h"

int16_t arena[arena_rows][arena_columns];
ScreenGeometry geometry;
const uint32_t palette_table[16] = {
    0x150000, 0x002A3F, 0x00153F, 0x3F002A, 0x002A00, 0x003F00, 0x3F2A3F, 0x3F003F,
    0x3F2A00, 0x3F3F00, 0x00003F, 0x3F2A2A, 0x3F0000, 0x00002A, 0x003F3F, 0x3F3F3F,
};

// The margins are cleared too: rows 0 and 16, column 0, and the columns right of the screen.
void clear_arena() {
    for (auto& row : arena)
        for (auto& v : row) v = 0;
}

namespace {

// right and bottom are the last pixels used, 17 on from x0 and y0 for a 19-pixel cell, which
// leaves a one-pixel gap before the next cell.
struct CellBox {
    int16_t x0, y0, right, bottom;
};

// The cell's box, or false when the cell is not drawn at all. Inlined:
// counting, every piece's step works out three.
[[gnu::always_inline]] inline bool cell_box(int16_t r, int16_t c, CellBox& box) {
    if (r <= 0 || r > field_rows || c <= 0) return false;
    box.x0 = static_cast<int16_t>((c - 1) * geometry.cell_width);
    box.right = static_cast<int16_t>(box.x0 + geometry.cell_width - 2);
    if (box.right >= screen_width) return false;
    box.y0 = static_cast<int16_t>(geometry.arena_top + (r - 1) * geometry.cell_height);
    box.bottom = static_cast<int16_t>(box.y0 + geometry.cell_height - 2);
    return true;
}

void draw_box(const CellBox& b) {
    // Only counted, the block's three operations are charged at once: the
    // filled box inside, then its right side and its bottom from x0 + 3.
    const int w = geometry.cell_width, h = geometry.cell_height;
    if (block_counting_shortcuts && w >= 5 && h >= 5 &&
        count_figure(b.x0, b.y0, b.right, b.bottom, {(w - 4) * (h - 4), h - 4, w - 4})) {
        move_to(static_cast<int16_t>(b.x0 + 3), b.bottom);
        return;
    }
    draw_rectangle(fill_solid, b.x0 + 1, b.y0 + 1, b.x0 + geometry.cell_width - 4,
                   b.y0 + geometry.cell_height - 4);
    move_to(b.right, b.y0 + 3);
    line_to(b.right, b.bottom);
    line_to(b.x0 + 3, b.bottom);
}

}  // namespace

void draw_block(int16_t r, int16_t c) {
    CellBox b;
    if (cell_box(r, c, b)) draw_box(b);
}

bool count_matrix_blocks(int16_t row, int16_t col, const int16_t (&matrix)[4][4]) {
    const int w = geometry.cell_width, h = geometry.cell_height;
    if (!block_counting_shortcuts || !counting_only() || w < 5 || h < 5) return false;
    // The rows and columns the blocks take, and the last block in the order
    // they are drawn; a piece's matrix changes only when it turns.
    struct Extent {
        bool known;
        int16_t matrix[4][4];
        int blocks, top, bottom, left, right, last_r, last_k;
    };
    static Extent e{};
    if (!e.known || std::memcmp(e.matrix, matrix, sizeof e.matrix) != 0) {
        e.known = true;
        std::memcpy(e.matrix, matrix, sizeof e.matrix);
        e.blocks = 0;
        e.top = e.left = 4;
        e.bottom = e.right = -1;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                if (matrix[r][k] == 0) continue;
                ++e.blocks;
                e.top = std::min(e.top, r);
                e.bottom = r;
                e.left = std::min(e.left, k);
                e.right = std::max(e.right, k);
                e.last_r = r;
                e.last_k = k;
            }
    }
    if (e.blocks == 0) return true;
    // A cell is drawn when its row and its column are: so is every cell
    // between two that are.
    CellBox first, far, last{};
    if (!cell_box(static_cast<int16_t>(row + e.top), static_cast<int16_t>(col + e.left), first) ||
        !cell_box(static_cast<int16_t>(row + e.bottom), static_cast<int16_t>(col + e.right), far))
        return false;
    if (!count_figure(first.x0, first.y0, far.right, far.bottom, {(w - 4) * (h - 4), h - 4, w - 4}, e.blocks))
        return false;
    cell_box(static_cast<int16_t>(row + e.last_r), static_cast<int16_t>(col + e.last_k), last);
    move_to(static_cast<int16_t>(last.x0 + 3), last.bottom);
    return true;
}

bool count_column_blocks(int16_t c, int16_t top, int16_t bottom, int blocks, int16_t last) {
    const int w = geometry.cell_width, h = geometry.cell_height;
    CellBox first, far, at{};
    if (!block_counting_shortcuts || !counting_only() || w < 5 || h < 5 || !cell_box(top, c, first) ||
        !cell_box(bottom, c, far) ||
        !count_figure(first.x0, first.y0, far.right, far.bottom, {(w - 4) * (h - 4), h - 4, w - 4}, blocks))
        return false;
    cell_box(last, c, at);
    move_to(static_cast<int16_t>(at.x0 + 3), at.bottom);
    return true;
}

void draw_super_block(int16_t r, int16_t c) {
    CellBox b;
    if (!cell_box(r, c, b)) return;
    draw_box(b);

    // The dollar mark: an S curve through these points.
    const int left = b.x0 + 1, top = b.y0 + 1, bottom = b.bottom;
    // The upper points hang from the top and the lower ones from the bottom. With 19-pixel cells
    // top + 7 and bottom - 9 are the same line, y0 + 8, so the middle stroke is level.
    const int mark[][2] = {
        {left + 10, top + 4},    {left + 8, top + 3},     {left + 6, top + 3},     {left + 4, top + 4},
        {left + 4, top + 6},     {left + 5, top + 7},     {left + 9, bottom - 9},  {left + 10, bottom - 8},
        {left + 10, bottom - 6}, {left + 9, bottom - 5},  {left + 4, bottom - 6},
    };
    set_colour(colour_background);
    move_to(static_cast<int16_t>(mark[0][0]), static_cast<int16_t>(mark[0][1]));
    for (const auto& p : mark) line_to(static_cast<int16_t>(p[0]), static_cast<int16_t>(p[1]));

    set_colour(colour_white);
    draw_rectangle(fill_border, b.x0 + 2, b.y0 + 2, b.x0 + geometry.cell_width - 5,
                   b.y0 + geometry.cell_height - 5);
}

void draw_cell(int16_t r, int16_t c) {
    // The colour is set for every cell because draw_super_block leaves it white.
    const int16_t v = cell(r, c);
    if (v < 0) {
        set_colour(static_cast<int16_t>(-v));
        draw_super_block(r, c);
    } else {
        set_colour(v);
        draw_block(r, c);
    }
}

namespace {
// Only counting, the plain blocks of row r from column first to last
// charged at once; false, with nothing charged, when they cannot be.
bool count_row_blocks(int16_t r, int16_t first, int16_t last) {
    const int w = geometry.cell_width, h = geometry.cell_height;
    CellBox a, b;
    if (w < 5 || h < 5 || !cell_box(r, first, a) || !cell_box(r, last, b) ||
        !count_figure(a.x0, a.y0, b.right, b.bottom, {(w - 4) * (h - 4), h - 4, w - 4}, last - first + 1))
        return false;
    move_to(static_cast<int16_t>(b.x0 + 3), b.bottom);
    return true;
}
}  // namespace

void redraw_arena() {
    for (int16_t r = 1; r <= field_rows; ++r) {
        if (!block_counting_shortcuts || !counting_only()) {
            for (int16_t c = 1; c <= last_completable_column; ++c) draw_cell(r, c);
            continue;
        }
        // Counting, each run of plain blocks is charged at once, and the
        // colour left as the run's last block leaves it.
        for (int16_t c = 1; c <= last_completable_column;) {
            if (cell(r, c) < 0) {
                draw_cell(r, c++);
                continue;
            }
            int16_t end = c;
            while (end < last_completable_column && cell(r, end + 1) >= 0) ++end;
            set_colour(cell(r, end));
            if (!count_row_blocks(r, c, end))
                for (int16_t k = c; k <= end; ++k) draw_cell(r, k);
            c = static_cast<int16_t>(end + 1);
        }
    }
}

// An index outside the table is ignored; restore_background puts entry 0 back.
void flash_background(int16_t k) {
    if (k >= 0 && k < 16) set_background(palette_table[k]);
}

void restore_background() { set_background(palette_table[0]); }
