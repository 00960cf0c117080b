#pragma once
// The RayGun fires a ray along its row with Space, popping the first
// ordinary block it reaches.

#include <cstdint>

struct ActionRunSteps;

// The RayGun's image has no accent: it is drawn in the current colour.
void draw_raygun(int16_t row, int16_t col, int16_t accent);
// One cell of the ray, in the current colour.
void draw_ray(int16_t row, int16_t col);

// Runs one RayGun; returns its last key code.
int16_t run_raygun();
extern const ActionRunSteps raygun_steps;
