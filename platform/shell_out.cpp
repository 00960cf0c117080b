// Placeholder until the boss key lands.
#include "platform/shell_out.h"

void shell_out() {}
