#pragma once
// SDL asks libdbus for the session bus while it starts. Where there is none
// to reach (no DBUS_SESSION_BUS_ADDRESS, no $XDG_RUNTIME_DIR/bus: a bare X
// server, a remote display), libdbus would start one through dbus-launch:
// a fork at every start, and a bus daemon left running after the game.
// While one of these lives, libdbus is told there is no bus; the
// environment is as it was afterwards (a shell started later finds it
// unchanged).

#include <string>

namespace tovlak {

class NoSessionBusLaunched {
public:
    NoSessionBusLaunched();
    ~NoSessionBusLaunched();
    NoSessionBusLaunched(const NoSessionBusLaunched&) = delete;
    NoSessionBusLaunched& operator=(const NoSessionBusLaunched&) = delete;

private:
    bool told_ = false;
    bool was_empty_ = false;  // set but empty, which libdbus takes for unset
};

}  // namespace tovlak
