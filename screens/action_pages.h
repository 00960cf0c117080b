#pragma once
// The ten action-piece pages: a boxed description and a short animation of
// the piece acting on a little heap of blocks at the anchor, each page a
// row of the catalogue (action/action_catalogue.h).

#include <cstdint>

struct ActionPiece;

// Returns the key result: a key code above 0 (not PgDn) when a key ends the
// attract cycle, else 0 or -1.
int16_t introduce_action_pieces();

// Writes the piece's page, six lines over rows 14 to 19.
void write_action_page(const ActionPiece& piece);
