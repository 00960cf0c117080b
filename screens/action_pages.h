#pragma once
// The ten action-piece pages: a boxed description and a short animation of
// the piece acting on a little heap of blocks at the anchor, each page a
// row of the catalogue (action/action_catalogue.h).

#include <cstdint>

// Returns the key result: a key code above 0 (not PgDn) when a key ends the
// attract cycle, else 0 or -1.
int16_t introduce_action_pieces();
