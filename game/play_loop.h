#pragma once
// One whole game: levels, pieces, action-piece slots, the level banner.

#include <cstdint>

int16_t play_game();
void show_level_banner();
