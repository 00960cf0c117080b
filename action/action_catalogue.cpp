/*
 * Holds the constant table that ties a random roll to an action piece, and the two lookups that
 * read it. A roll is turned into a pointer to a row; calling that row's run function leads back
 * here, since functions such as run_bomber fetch their own row by its ActionPieceId and hand it to
 * run_action, which gets image, colour and steps from it. The page data sits in the same row but
 * plays no part in choosing a piece. Nothing here changes at run time, so the pointers handed out
 * stay valid for the whole program.
 */
#include "action/action_catalogue.h"

#include "action/bomber.h"
#include "action/filler.h"
#include "action/flipper.h"
#include "action/plunger.h"
#include "action/popper.h"
#include "action/raygun.h"
#include "action/rubber.h"
#include "action/shooter.h"
#include "action/stamper.h"
#include "action/stuffer.h"
#include "action/tovlak.h"
#include "game/arena.h"

namespace {
using enum PageCell::Drawing;
}  // namespace

// Rows must stand in the order of ActionPieceId, because the pieces index the table by it: with
// two rows swapped, run_bomber would run with another piece's image and steps. A missing row would
// still compile, leaving a zeroed last row whose band {0, 0} matches roll 0 and whose run is null.
// Offsets in after_state count from the heap's anchor, not from the image's row, and entries left
// out are none. As an example of the frame columns, the Stamper's go from 9 down to 4 and those
// left of 7 stay, so 9, 8 and 7 are erased while 6, 5 and 4 remain as a trail.
const ActionPiece action_pieces[action_piece_count] = {
    {.name = "Tovlak", .roll = {98, 99}, .run = run_tovlak, .image = draw_tovlak, .colour = colour_blue,
     .steps = &tovlak_steps,
     .page = {.title_column = 35,
              .description = {"Slides those embarrassing mistakes away and",
                              "fills those worthless spaces quickly and easily"},
              .heap_colour = colour_bright_green, .image_row_offset = 0, .last_frame_column = 7,
              .after_state = {{block, 0, 2, colour_background}, {block, 0, 1, colour_bright_green}}}},
    {.name = "Stamper", .roll = {86, 88}, .run = run_stamper, .image = draw_stamper, .colour = colour_green,
     .steps = &stamper_steps,
     .page = {.title_column = 35,
              // "easly" is the game's own spelling, kept as it was (QUIRKS.md).
              .description = {"Fills those wide open spaces quickly and easly",
                              "with such a wonderfully colored piece ($$$)"},
              .heap_colour = 0, .image_row_offset = 0, .last_frame_column = 4,
              .frames_stay_left_of = 7}},
    {.name = "Popper", .roll = {92, 94}, .run = run_popper, .image = draw_popper, .colour = colour_cyan,
     .steps = &popper_steps,
     .page = {.title_column = 36,
              .description = {"Deflates those pesky blocks that just seem to",
                              "get in the way of those big point rounds"},
              .heap_colour = colour_yellow, .image_row_offset = 0, .last_frame_column = 7,
              .after_state = {{popped, 0, 2, colour_background}}}},
    {.name = "Rubber", .roll = {89, 91}, .run = run_rubber, .image = draw_rubber, .colour = colour_pink,
     .steps = &rubber_steps,
     .page = {.title_column = 36,
              .description = {"Erases those blocks with no hesitation to clear", "the way for your next game piece"},
              .heap_colour = colour_bright_green, .image_row_offset = 0, .last_frame_column = 4,
              .rubs_out_blocks = true}},
    {.name = "RayGun", .roll = {95, 97}, .run = run_raygun, .image = draw_raygun, .colour = colour_lavender,
     .steps = &raygun_steps,
     .page = {.title_column = 36,
              .description = {"Zaps those blocks away with a touch of the",
                              "trigger so your score can become much bigger"},
              .heap_colour = colour_yellow, .image_row_offset = 0, .last_frame_column = 4,
              .ray_down_to_column = 7}},
    {.name = "Bomber", .roll = {73, 76}, .run = run_bomber, .image = draw_bomber, .colour = colour_red_orange,
     .steps = &bomber_steps,
     .page = {.title_column = 35,
              .description = {"When the pieces you are issued give you fits,", "use those bombs to blow them to bits"},
              .heap_colour = colour_bright_green, .image_row_offset = 0, .last_frame_column = 7,
              .after_state = {{block, 0, 2, colour_background}, {block, 1, 1, colour_background}}}},
    {.name = "Flipper", .roll = {77, 80}, .run = run_flipper, .image = draw_flipper, .colour = colour_violet,
     .steps = &flipper_steps,
     .page = {.title_column = 35,
              .description = {"For those times when one block in a row is all", "you need, flip it into shape"},
              .heap_colour = colour_yellow, .image_row_offset = 0, .last_frame_column = 7,
              .after_state = {{block, 0, 2, colour_background},
                              {block, 0, 0, colour_background},
                              {block, 0, 1, colour_yellow}}}},
    {.name = "Stuffer", .roll = {69, 72}, .run = run_stuffer, .image = draw_stuffer, .colour = colour_sky_blue,
     .steps = &stuffer_steps,
     .page = {.title_column = 35,
              .description = {"When row after row is lost by those small open",
                              "spaces, cram them up and cram them down"},
              .heap_colour = colour_bright_green, .image_row_offset = 1, .last_frame_column = 7,
              .after_state = {{block, 0, 2, colour_background}, {block, -1, 2, colour_bright_green}}}},
    {.name = "Plunger", .roll = {65, 68}, .run = run_plunger, .image = draw_plunger, .colour = colour_orange,
     .steps = &plunger_steps,
     .page = {.title_column = 35,
              .description = {"When the blocks seem to be somewhat constricted", "use the plunger to make them regular"},
              .heap_colour = colour_yellow, .image_row_offset = -1, .last_frame_column = 5,
              .after_state = {{block, -1, 0, colour_background}, {block, -1, 1, colour_yellow}}}},
    {.name = "Shooter", .roll = {81, 85}, .run = run_shooter, .image = draw_shooter, .colour = colour_white,
     .steps = &shooter_steps,
     .page = {.title_column = 35,
              .description = {"For those who want to pump it up, use the",
                              "super juice in the hypo to beef up the block"},
              .heap_colour = colour_bright_green, .image_row_offset = 0, .last_frame_column = 7,
              .after_state = {{super_block, 0, 2, colour_bright_green}}}},
    {.name = "Filler", .roll = {64, 64}, .run = run_filler, .image = draw_filler, .colour = colour_yellow,
     .steps = &filler_steps, .page = {}},
};

// The bands join without gap or overlap from 64 to 99, so 36 of the 100 rolls send a piece;
// widening one band means narrowing its neighbour.
const ActionPiece* action_piece_for_roll(int16_t r) {
    // The first match wins, so if bands overlapped the earlier row would take the shared rolls.
    // Both ends count: 80 fails the Bomber's 73 to 76 and is taken by the Flipper's 77 to 80,
    // while 81 goes on to the Shooter.
    for (const ActionPiece& piece : action_pieces)
        if (r >= piece.roll.lowest && r <= piece.roll.highest) return &piece;
    // Rolls below 64 end here, as would a value outside 0 to 99, so callers must test the result
    // before using it.
    return nullptr;
}

// The Filler's empty page initialiser leaves both description pointers null, and the first one
// serves as the mark. A new page therefore needs its first line set, or it counts as absent
// whatever else it holds.
bool has_page(const ActionPiece& piece) { return piece.page.description[0] != nullptr; }
