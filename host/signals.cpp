/*
 * Turns three termination signals into one flag that stays set once raised; termination_signalled
 * polls it after catch_termination_signals has installed the handler.
 */
#include "host/signals.h"

#include <csignal>
#include <initializer_list>

namespace tovlak {

namespace {
volatile std::sig_atomic_t signalled = 0;
void on_signal(int) { signalled = 1; }
}  // namespace

void catch_termination_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

bool termination_signalled() { return signalled != 0; }

}  // namespace tovlak
