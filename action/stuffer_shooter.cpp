// Placeholder until these action pieces land.
#include "action/action_pieces.h"

int16_t run_stuffer() { return 0; }
int16_t run_shooter() { return 0; }
