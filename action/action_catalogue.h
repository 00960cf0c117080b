#pragma once
// The eleven action pieces, one row each: the band of the play loop's roll
// that sends a piece in, its run and its image, and its page in the attract
// cycle. The play loop, the action run and the action pages all read it.
//
// The play loop (game/) includes this header from below: it declares and
// includes nothing else of action/, so no game file reaches the rest.

#include <cstdint>

struct ActionRunSteps;  // action/action_run.h

// An image drawn at (row, col): the parts before its accent in the current
// colour; with accent -1 the rest in the accent colour, with 0 in the
// current colour too, so that colour 0 without accent erases it.
using ActionImage = void (*)(int16_t row, int16_t col, int16_t accent);

// The play loop's roll r (0 to 99) sends the piece when lowest <= r <= highest.
struct RollBand {
    int16_t lowest, highest;
};

// A cell the page draws after its animation, relative to the anchor
// (piece_row, piece_col): a block or super block in a colour (colour 0
// erases), or a block popped.
struct PageCell {
    enum Drawing : int16_t { none, block, super_block, popped };
    Drawing drawing;
    int16_t row_offset, col_offset;
    int16_t colour;
};

// The piece's page: a box with its name and two lines, the heap of blocks
// at the anchor, and frames of its image moving from column 9 towards the
// heap, each shown for a second and erased.
struct ActionPage {
    int16_t title_column;           // where "┤" before the name stands
    const char* description[2];
    int16_t heap_colour;            // 0: no heap
    int16_t image_row_offset;       // the frames' row, from the anchor's
    int16_t last_frame_column;      // the frames' columns: 9 down to this
    int16_t frames_stay_left_of = 0;    // frames in columns left of this are not erased (0: all are)
    bool rubs_out_blocks = false;       // each frame erases the block under it with the image
    int16_t ray_down_to_column = 0;     // frames from column 9 down to this fire a ray three cells long (0: none)
    PageCell after_state[3] = {};       // drawn when every frame has run
};

struct ActionPiece {
    const char* name;               // on its page and in the trace
    RollBand roll;
    int16_t (*run)();               // run_tovlak and the others
    ActionImage image;              // draw_tovlak and the others
    int16_t colour;                 // the image's, moving and on the page
    const ActionRunSteps* steps;    // where its run departs from the common one
    ActionPage page;                // all 0 for the one piece without a page
};

// The rows, in the order of the pages.
enum ActionPieceId : int16_t {
    tovlak_piece, stamper_piece, popper_piece, rubber_piece, raygun_piece, bomber_piece,
    flipper_piece, stuffer_piece, plunger_piece, shooter_piece, filler_piece, action_piece_count
};
extern const ActionPiece action_pieces[action_piece_count];

// The piece the roll r sends, or nullptr for none (0 to 63).
const ActionPiece* action_piece_for_roll(int16_t r);
// Whether the piece has a page in the attract cycle.
bool has_page(const ActionPiece& piece);
