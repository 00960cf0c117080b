#include "host/host.h"

namespace tovlak {

namespace {
Host* current = nullptr;
}

Host& host() { return *current; }
void set_host(Host* h) { current = h; }

}  // namespace tovlak
