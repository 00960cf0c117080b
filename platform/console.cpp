/*
 * Passes keyboard polls, reads and text output on to the current host, checking for a break before
 * each poll and on both sides of each read.
 */
#include "platform/console.h"

#include "host/host.h"
#include "platform/program_exit.h"

namespace {
uint64_t calls = 0;

void deliver_break() {
    if (tovlak::host().break_requested()) quit_program();
}
}  // namespace

int16_t key_waiting() {
    ++calls;
    deliver_break();
    return tovlak::host().key_waiting() ? -1 : 0;
}

int16_t read_console_char() {
    deliver_break();
    int c = tovlak::host().read_char();
    // A break that came during the wait is acted on before the character is handed back.
    deliver_break();
    return static_cast<int16_t>(c & 0xFF);
}

void write_standard_output(const char* text) { tovlak::host().write_stdout(text); }

bool wait_until_key_waiting() {
    auto& h = tovlak::host();
    while (!key_waiting()) {
        if (h.input_exhausted()) return false;
        // Waits a second at most per pass; the next key_waiting call then also checks for a break.
        h.idle_until_us(h.monotonic_us() + 1000000);
    }
    return true;
}

uint64_t key_waiting_calls() { return calls; }
