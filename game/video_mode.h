#pragma once
// The choice of graphics mode from the display adapter.

#include "platform/graphics.h"

// Sets the graphics mode and ScreenGeometry from the adapter, or prints the
// refusal and leaves the program.
void select_video_mode();
// The mode select_video_mode chose.
VideoMode game_video_mode();
