// Placeholder until these action pieces land.
#include "action/action_pieces.h"

int16_t run_tovlak() { return 0; }
