#pragma once
// The RayGun fires a ray along its row with Space, popping the first
// ordinary block it reaches.

#include <cstdint>

// The RayGun's image and the ray, one cell of it; neither has an accent.
void draw_raygun(int16_t row, int16_t col);
void draw_ray(int16_t row, int16_t col);

// Runs one RayGun; returns its last key code.
int16_t run_raygun();
