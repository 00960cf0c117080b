#pragma once
// The attract cycle between games.

#include <cstdint>

int16_t run_title_sequence();
