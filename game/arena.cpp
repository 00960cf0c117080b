// Placeholder until the block drawing lands.
#include "game/arena.h"

int16_t arena[arena_rows][arena_columns];
ScreenGeometry geometry;
const uint32_t palette_table[16] = {
    0x150000, 0x002A3F, 0x00153F, 0x3F002A, 0x002A00, 0x003F00, 0x3F2A3F, 0x3F003F,
    0x3F2A00, 0x3F3F00, 0x00003F, 0x3F2A2A, 0x3F0000, 0x00002A, 0x003F3F, 0x3F3F3F,
};
void clear_arena() {
    for (auto& row : arena)
        for (auto& v : row) v = 0;
}
void draw_block(int16_t, int16_t) {}
void draw_super_block(int16_t, int16_t) {}
void redraw_arena() {}
void flash_background(int16_t) {}
void restore_background() {}
