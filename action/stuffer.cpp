// The Stuffer stops in front of an obstacle and crams the column it stands
// in, so that the column's gaps gather around its row.
#include "action/stuffer.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "game/arena.h"
#include "game/constants.h"
#include "platform/clock.h"
#include "platform/graphics.h"

void draw_stuffer_upper(int16_t row, int16_t col, int16_t arrow, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    fill_box(left + 5, top + 2, right - 2, top + 6);
    fill_box(left + 8, top + 6, right - 5, top + 8);
    if (!arrow) return;
    if (accent) set_colour(colour_orange);
    polyline({{left + 9, top + 9}, {left + 11, top + height - 6}, {right - 6, top + 9}});
}

void draw_stuffer_lower(int16_t row, int16_t col, int16_t arrow, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    fill_box(left + 5, top + height - 7, right - 2, top + height - 3);
    fill_box(left + 8, top + height - 9, right - 5, top + height - 7);
    if (!arrow) return;
    if (accent) set_colour(colour_orange);
    polyline({{left + 9, top + height - 10}, {left + 11, top + 5}, {right - 6, top + height - 10}});
}

void draw_stuffer(int16_t row, int16_t col, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    draw_stuffer_upper(row, col, 0, 0);
    draw_stuffer_lower(row, col, 0, 0);
    if (accent) set_colour(colour_bright_green);
    polyline({{left + 11, top + 1}, {left + 3, top + 1}, {left + 3, top + 7}, {left + 1, top + height - 10},
              {left + 3, top + height - 8}, {left + 3, top + height - 2}, {left + 11, top + height - 2}});
}

using JawImage = void (*)(int16_t, int16_t, int16_t, int16_t);

// Shows a jaw at jaw_row for 60 ms; it carries an arrow once it has left
// the Stuffer's own row.
static void show_jaw(JawImage jaw, int16_t jaw_row, int16_t col, int16_t row) {
    const int16_t arrow = jaw_row == row ? 0 : -1;
    set_colour(action_pieces[stuffer_piece].colour);
    jaw(jaw_row, col, arrow, -1);
    delay_ms(60);
    set_colour(colour_background);
    jaw(jaw_row, col, arrow, 0);
}

// The run of blocks above the Stuffer's row moves up against the next
// block above the gap over it (or the top).
static void cram_upward(int16_t row, int16_t col) {
    int16_t run_bottom = row;
    while (run_bottom >= 1 && cell(run_bottom, col) == 0) {
        show_jaw(draw_stuffer_upper, run_bottom, col, row);
        --run_bottom;
    }
    if (run_bottom == 0) return;
    int16_t above_run = run_bottom;
    while (above_run >= 1 && cell(above_run, col) > 0) --above_run;
    if (above_run == 0 || cell(above_run, col) < 0) return;  // the run reaches the top or a super block
    int16_t next_block = static_cast<int16_t>(above_run - 1);
    while (next_block >= 1 && cell(next_block, col) == 0) --next_block;
    const int16_t run_length = static_cast<int16_t>(run_bottom - above_run);
    for (int16_t i = 1; i <= run_length; ++i) cell(next_block + i, col) = cell(above_run + i, col);
    for (int16_t j = static_cast<int16_t>(next_block + run_length + 1); j <= row - 1; ++j) cell(j, col) = 0;
    for (int16_t j = 1; j <= row - 1; ++j) draw_cell(j, col);
}

// The run of blocks below the Stuffer's row moves down against the next
// block below the gap under it (or the bottom).
static void cram_downward(int16_t row, int16_t col) {
    int16_t run_top = row;
    while (run_top <= field_rows && cell(run_top, col) == 0) {
        show_jaw(draw_stuffer_lower, run_top, col, row);
        ++run_top;
    }
    if (run_top > field_rows) return;
    int16_t below_run = run_top;
    while (below_run <= field_rows && cell(below_run, col) > 0) ++below_run;
    if (below_run > field_rows || cell(below_run, col) < 0) return;  // the run reaches the bottom or a super block
    int16_t next_block = static_cast<int16_t>(below_run + 1);
    while (next_block <= field_rows && cell(next_block, col) == 0) ++next_block;
    const int16_t run_length = static_cast<int16_t>(below_run - run_top);
    for (int16_t i = 1; i <= run_length; ++i) cell(next_block - i, col) = cell(below_run - i, col);
    for (int16_t j = static_cast<int16_t>(row + 1); j <= next_block - run_length - 1; ++j) cell(j, col) = 0;
    for (int16_t j = static_cast<int16_t>(row + 1); j <= field_rows; ++j) draw_cell(j, col);
}

void cram_column(int16_t row, int16_t col) {
    cram_upward(row, col);
    cram_downward(row, col);
}

// In the tick that leaves column 1 the Stuffer keeps its row, so the cell it
// crams around is the empty one it stood in. Moving would cram around an
// untested cell, and a block there would be copied up and down the column:
// a fault of the game as first written, mended here (QUIRKS.md).
static void stuffer_blocked(ActionRun& run) {
    test_blocked(run);
    if (run.col == 0) run.up_blocked = run.down_blocked = -1;
}

static void stuffer_impact(ActionRun& run) {
    cram_column(run.row, static_cast<int16_t>(run.col + 1));
    set_colour(colour_background);
    draw_stuffer(run.prev_row, run.prev_col, 0);
}

const ActionRunSteps stuffer_steps{
    .impact = stuffer_impact,
    .block_test = stuffer_blocked,
    .erase_only_when_moving = true,
};

int16_t run_stuffer() { return run_action(action_pieces[stuffer_piece]); }
