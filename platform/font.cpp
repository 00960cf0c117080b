/*
 * Looks up a glyph; heights other than 8 use font_8x14.
 */
#include "platform/font.h"

const uint8_t* glyph_rows(uint8_t code, int height) {
    return height == 8 ? font_8x8[code] : font_8x14[code];
}
