#pragma once
// The PC character set's glyphs, built into the program: 8 pixels wide, one
// byte a pixel row with the leftmost pixel in the high bit.

#include <cstdint>

extern const uint8_t font_8x14[256][14];  // the 16-colour mode's text
extern const uint8_t font_8x8[256][8];    // the 2-colour mode's text

// The rows of the glyph for a CP437 code in the font of that height (14 or 8).
const uint8_t* glyph_rows(uint8_t code, int height);
