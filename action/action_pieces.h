#pragma once
// The eleven action pieces. Each run returns its last key code.

#include <cstdint>

int16_t run_tovlak();
int16_t run_popper();
int16_t run_rubber();
int16_t run_raygun();
int16_t run_bomber();
int16_t run_stamper();
int16_t run_flipper();
int16_t run_stuffer();
int16_t run_shooter();
int16_t run_plunger();
int16_t run_filler();
