#pragma once
// The choice of graphics mode from the display adapter.

#include <cstdint>

// Sets the graphics mode and ScreenGeometry from the adapter, or prints the
// refusal and leaves the program.
void select_video_mode();
// The mode select_video_mode chose: 16 or 6.
int16_t game_video_mode();
