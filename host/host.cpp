/*
 * Holds the current host, null until set_host is called.
 */
#include "host/host.h"

namespace tovlak {

Host* current_host = nullptr;

void set_host(Host* h) { current_host = h; }

}  // namespace tovlak
