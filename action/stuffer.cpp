// The Stuffer stops in front of an obstacle and crams the column it stands
// in, so that the column's gaps gather around its row.
#include "action/stuffer.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/constants.h"
#include "platform/clock.h"
#include "platform/graphics.h"

constexpr int16_t stuffer_colour = 8;

void draw_stuffer_upper(int16_t row, int16_t col, int16_t arrow, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    fill_box(l + 5, y + 2, r - 2, y + 6);
    fill_box(l + 8, y + 6, r - 5, y + 8);
    if (!arrow) return;
    if (accent) set_colour(1);
    polyline({{l + 9, y + 9}, {l + 11, y + h - 6}, {r - 6, y + 9}});
}

void draw_stuffer_lower(int16_t row, int16_t col, int16_t arrow, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, r = b.right, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    fill_box(l + 5, y + h - 7, r - 2, y + h - 3);
    fill_box(l + 8, y + h - 9, r - 5, y + h - 7);
    if (!arrow) return;
    if (accent) set_colour(1);
    polyline({{l + 9, y + h - 10}, {l + 11, y + 5}, {r - 6, y + h - 10}});
}

void draw_stuffer(int16_t row, int16_t col, int16_t accent) {
    const ImageBox b = image_box(row, col);
    const int16_t l = b.left, y = b.top, h = b.height;
    if (beyond_screen(b)) return;
    draw_stuffer_upper(row, col, 0, 0);
    draw_stuffer_lower(row, col, 0, 0);
    if (accent) set_colour(5);
    polyline({{l + 11, y + 1}, {l + 3, y + 1}, {l + 3, y + 7}, {l + 1, y + h - 10},
              {l + 3, y + h - 8}, {l + 3, y + h - 2}, {l + 11, y + h - 2}});
}

using JawImage = void (*)(int16_t, int16_t, int16_t, int16_t);

// Shows a jaw at row j for 60 ms; it carries an arrow once it has left the
// Stuffer's own row.
static void show_jaw(JawImage jaw, int16_t j, int16_t k, int16_t r) {
    const int16_t arrow = j == r ? 0 : -1;
    set_colour(stuffer_colour);
    jaw(j, k, arrow, -1);
    delay_ms(60);
    set_colour(0);
    jaw(j, k, arrow, 0);
}

static void cram_upward(int16_t r, int16_t k) {
    int16_t t = r;
    while (t >= 1 && cell(t, k) == 0) {
        show_jaw(draw_stuffer_upper, t, k, r);
        --t;
    }
    if (t == 0) return;
    int16_t q = t;
    while (q >= 1 && cell(q, k) > 0) --q;
    if (q == 0 || cell(q, k) < 0) return;  // the run reaches the top or a super block
    int16_t m = static_cast<int16_t>(q - 1);
    while (m >= 1 && cell(m, k) == 0) --m;
    const int16_t n = static_cast<int16_t>(t - q);
    for (int16_t i = 1; i <= n; ++i) cell(m + i, k) = cell(q + i, k);
    for (int16_t j = static_cast<int16_t>(m + n + 1); j <= r - 1; ++j) cell(j, k) = 0;
    for (int16_t j = 1; j <= r - 1; ++j) draw_cell(j, k);
}

static void cram_downward(int16_t r, int16_t k) {
    int16_t b = r;
    while (b <= field_rows && cell(b, k) == 0) {
        show_jaw(draw_stuffer_lower, b, k, r);
        ++b;
    }
    if (b > field_rows) return;
    int16_t q = b;
    while (q <= field_rows && cell(q, k) > 0) ++q;
    if (q > field_rows || cell(q, k) < 0) return;  // the run reaches the bottom or a super block
    int16_t m = static_cast<int16_t>(q + 1);
    while (m <= field_rows && cell(m, k) == 0) ++m;
    const int16_t n = static_cast<int16_t>(q - b);
    for (int16_t i = 1; i <= n; ++i) cell(m - i, k) = cell(q - i, k);
    for (int16_t j = static_cast<int16_t>(r + 1); j <= m - n - 1; ++j) cell(j, k) = 0;
    for (int16_t j = static_cast<int16_t>(r + 1); j <= field_rows; ++j) draw_cell(j, k);
}

void cram_column(int16_t r, int16_t k) {
    cram_upward(r, k);
    cram_downward(r, k);
}

// In the tick that leaves column 1 the Stuffer keeps its row, so the cell it
// crams around is the empty one it stood in. Moving would cram around an
// untested cell, and a block there would be copied up and down the column.
static void stuffer_blocked(ActionRun& run) {
    test_blocked(run);
    if (run.col == 0) run.up_blocked = run.down_blocked = -1;
}

static void stuffer_impact(ActionRun& run) {
    cram_column(run.row, static_cast<int16_t>(run.col + 1));
    set_colour(0);
    draw_stuffer(run.prev_row, run.prev_col, 0);
}

static const ActionPieceDef stuffer_piece{
    .colour = stuffer_colour,
    .entry_colour = 0,
    .rolls_auto_slam = true,
    .waits_every_tick = false,
    .draw = draw_stuffer,
    .impact = stuffer_impact,
    .block_test = stuffer_blocked,
    .erase_only_when_moving = true,
};

int16_t run_stuffer() { return run_action(stuffer_piece); }
