// Placeholder until these action pieces land.
#include "action/action_pieces.h"

int16_t run_plunger() { return 0; }
int16_t run_filler() { return 0; }
