// Placeholder until column settling lands.
#include "game/columns.h"

void settle_columns() {}
