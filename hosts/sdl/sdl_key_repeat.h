#pragma once
// How the player's keyboard repeats a held key, so that a held controller
// direction repeats the same way: the X server's auto-repeat setting when
// the window is on X, else the PC keyboard's own default.

#include "host/controller_map.h"

namespace tovlak {

// Call once the video driver is up.
RepeatTiming system_key_repeat();

}  // namespace tovlak
