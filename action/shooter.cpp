// The Shooter pumps an ordinary block into a super block of its colour, or
// pops a super block.
#include "action/shooter.h"

#include "action/action_run.h"
#include "action/image_drawing.h"
#include "action/pop_block.h"
#include "game/arena.h"
#include "platform/graphics.h"

void draw_shooter(int16_t row, int16_t col, int16_t accent) {
    const ImageBox box = image_box(row, col);
    if (beyond_screen(box)) return;
    const auto [left, right, top, height] = box;
    // Halves the height inside a one-pixel margin, rounding down: height 20 gives top + 9, height
    // 21 gives top + 10.
    const int16_t middle = static_cast<int16_t>(top + 1 + (height - 3) / 2);
    fill_box(left + 5, middle - 1, right - 8, middle + 1);
    polyline({{left + 1, middle}, {right - 2, middle}});
    polyline({{right - 7, middle - 3}, {right - 7, middle + 3}});
    polyline({{right - 2, middle - 2}, {right - 2, middle + 2}});
    // The green strip only recolours part of the line already drawn along middle, so leaving it
    // out makes no gap.
    if (!accent) return;
    set_colour(colour_bright_green);
    polyline({{left + 6, middle}, {left + 10, middle}});
}

void shoot_cell(int16_t row, int16_t col) {
    if (col < 1) return;
    const int16_t v = cell(row, col);
    // The sign tells the kinds apart and the magnitude is the colour: 5 becomes -5 here, and
    // another shot at that cell would pop it. An empty cell, 0, matches neither branch.
    if (v > 0) {
        set_colour(v);
        cell(row, col) = static_cast<int16_t>(-v);
        draw_super_block(row, col);
    } else if (v < 0) {
        // Negated because v is below zero here: -5 flashes colour 5.
        flash_background(static_cast<int16_t>(-v));
        pop_block(row, col);
        cell(row, col) = 0;
        restore_background();
    }
}

static void shooter_impact(ActionRun& run) { shoot_cell(run.row, run.col); }

const ActionRunSteps shooter_steps{.impact = shooter_impact};

int16_t run_shooter() { return run_action(action_pieces[shooter_piece]); }
