// Placeholder until these action pieces land.
#include "action/action_pieces.h"

int16_t run_stamper() { return 0; }
int16_t run_flipper() { return 0; }
