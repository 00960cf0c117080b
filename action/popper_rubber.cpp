// Placeholder until these action pieces land.
#include "action/action_pieces.h"
#include "action/pop_block.h"

int16_t run_popper() { return 0; }
int16_t run_rubber() { return 0; }
void pop_block(int16_t, int16_t) {}
