// Placeholder until these action pieces land.
#include "action/action_pieces.h"

int16_t run_popper() { return 0; }
int16_t run_rubber() { return 0; }
