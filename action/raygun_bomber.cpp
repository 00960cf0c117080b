// Placeholder until these action pieces land.
#include "action/action_pieces.h"

int16_t run_raygun() { return 0; }
int16_t run_bomber() { return 0; }
