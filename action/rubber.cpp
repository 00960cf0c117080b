// The Popper deflates the first ordinary block it meets; the Rubber erases
// every ordinary block on its path until a super block or the left edge.
#include "action/image_drawing.h"
#include "action/action_pieces.h"
#include "action/action_run.h"
#include "action/pop_block.h"
#include "game/arena.h"
#include "game/constants.h"
#include "platform/graphics.h"
#include "platform/random.h"

void pop_block(int16_t row, int16_t col) {
    const int16_t w = geometry.cell_width, h = geometry.cell_height;
    const int16_t x0 = static_cast<int16_t>((col - 1) * w);
    const int16_t y0 = static_cast<int16_t>(geometry.arena_top + (row - 1) * h);
    if (x0 + w - 2 >= 640) return;
    set_colour(0);
    const int16_t dots = static_cast<int16_t>((h * w) / 3);
    for (int16_t i = 0; i < dots; ++i) {
        // The row offset is drawn first.
        const int16_t y = static_cast<int16_t>(random_below(h) + y0 + 1);
        const int16_t x = static_cast<int16_t>(random_below(w) + x0 + 1);
        set_pixel(x, y);
    }
    draw_block(row, col);
}

void draw_popper(int16_t row, int16_t col) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (r - 2 >= 640) return;
    const int16_t m = static_cast<int16_t>(y + (h - 3) / 2);
    fill_box(r - 6, y + 1, r - 4, y + h - 4);
    polyline({{r - 4, m - 2}, {l + 1, m}, {r - 4, m + 2}});
    polyline({{r - 4, m}, {l + 1, m}});
}

void draw_rubber(int16_t row, int16_t col, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (r - 2 >= 640) return;
    fill_box(l + 1, y + 3, r - 4, y + h - 8);
    if (accent) set_colour(7);
    polyline({{r - 3, y + 4}, {r - 3, y + h - 7}, {l + 2, y + h - 7}});
    polyline({{r - 2, y + 5}, {r - 2, y + h - 6}, {l + 3, y + h - 6}});
}

static void draw_popper_image(int16_t row, int16_t col, int16_t) { draw_popper(row, col); }

static void popper_impact(ActionRun& run) {
    if (run.col < 1) return;
    const int16_t v = cell(run.row, run.col);
    if (v <= 0) return;
    flash_background(v);
    pop_block(run.row, run.col);
    cell(run.row, run.col) = 0;
    restore_background();
}

// The Rubber may steer into occupied cells: only the edge rows block it.
static void rubber_blocked(ActionRun& run) {
    run.up_blocked = run.row == 1 ? -1 : 0;
    run.down_blocked = run.row >= field_rows ? -1 : 0;
}

static bool rubber_stops(const ActionRun& run) {
    return run.col < 1 || cell(run.row, run.col) < 0;
}

// Erases what is left of the block the Rubber stood on.
static void rubber_after_erase(ActionRun& run) { draw_block(run.prev_row, run.prev_col); }

static void rubber_enters(ActionRun& run) { cell(run.row, run.col) = 0; }

static void rubber_impact(ActionRun&) {}

static const ActionPieceDef popper_piece{
    .colour = 9,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_popper_image,
    .impact = popper_impact,
};

static const ActionPieceDef rubber_piece{
    .colour = 6,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = true,
    .draw = draw_rubber,
    .impact = rubber_impact,
    .block_test = rubber_blocked,
    .is_impact = rubber_stops,
    .after_erase = rubber_after_erase,
    .on_move = rubber_enters,
};

int16_t run_popper() { return run_action(popper_piece); }
int16_t run_rubber() { return run_action(rubber_piece); }
