#pragma once
// The ten action-piece pages: a boxed description and a short animation of
// the piece acting on a little heap of blocks at the anchor.

#include <cstdint>

// Returns the key result: a key code above 0 (not PgDn) when a key ends the
// attract cycle, else 0 or -1.
int16_t introduce_action_pieces();

// Writes page `page`'s six lines (rows 14 to 19).
constexpr int16_t action_page_count = 10;
void write_action_page(int16_t page);
