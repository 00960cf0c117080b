#pragma once
// The little heap of blocks the action-piece pages act on.

// Five blocks in the current colour around the anchor (piece_row,
// piece_col): a column of three at the anchor's column, one two columns
// right of the anchor and one diagonally below-right of it.
void draw_demo_heap();
