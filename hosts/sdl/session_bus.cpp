/*
 * Points the bus variable at an unusable address for the object's lifetime, but only when neither
 * it nor the runtime directory offers a bus; the destructor then restores what was there.
 */
#include "hosts/sdl/session_bus.h"

#include <unistd.h>

#include <cstdlib>

namespace tovlak {

namespace {
constexpr const char* address_variable = "DBUS_SESSION_BUS_ADDRESS";
}

NoSessionBusLaunched::NoSessionBusLaunched() {
    const char* address = std::getenv(address_variable);
    if (address && *address) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
    // Noted before setenv overwrites it, as empty and absent are restored differently.
    was_empty_ = address != nullptr;
    told_ = true;
    // An address of no transport libdbus knows: it fails at once.
    setenv(address_variable, "disabled:", 1);
}

NoSessionBusLaunched::~NoSessionBusLaunched() {
    if (!told_) return;
    if (was_empty_) setenv(address_variable, "", 1);
    else unsetenv(address_variable);
}

}  // namespace tovlak
