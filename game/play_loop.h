#pragma once
// One whole game: levels, pieces, action-piece slots, the level banner.

#include <cstdint>

int16_t play_game();
void show_level_banner();

// True when the last banner gave up waiting because no key can ever come
// (a finished replay or key script); the game then ends as on Escape.
bool level_banner_gave_up();
// A new game starts with no banner given up.
void forget_level_banner();
