/*
 * Turns console characters into single key codes and offers a wait with a time limit. Both
 * functions read through platform/console, so a pending break is acted on while they wait.
 */
#include "platform/keyboard.h"

#include "host/host.h"
#include "host/pc_scan_codes.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key_codes.h"

// The game's key codes are the keys the hosts deliver.
static_assert(key_backspace == int{tovlak::ascii::backspace} && key_enter == int{tovlak::ascii::enter} &&
              key_escape == int{tovlak::ascii::escape} && key_space == int{tovlak::ascii::space});
static_assert(key_f10 == tovlak::extended_key_code(tovlak::scan::f10) &&
              key_up == tovlak::extended_key_code(tovlak::scan::up) &&
              key_left == tovlak::extended_key_code(tovlak::scan::left) &&
              key_down == tovlak::extended_key_code(tovlak::scan::down) &&
              key_pgdn == tovlak::extended_key_code(tovlak::scan::page_down) &&
              key_del == tovlak::extended_key_code(tovlak::scan::del));

int16_t read_key_code() {
    int16_t c = read_console_char();
    // An extended key takes two reads: F10 comes as 0 then 68 and becomes 196.
    if (c == 0) c = static_cast<int16_t>(tovlak::extended_key_code(read_console_char()));
    return c;
}

int16_t wait_key_seconds(int16_t n) {
    const int32_t start = elapsed_ms();
    // With no time to wait, a key already in the buffer is left there unread.
    if (n <= 0) return -1;
    const int32_t target = ms_after(start, static_cast<int32_t>(n) * 1000);
    auto& h = tovlak::host();
    int16_t result = -1;
    for (;;) {
        if (result > 0) return result;
        if (key_waiting()) result = read_key_code();
        // PgDn becomes 0, which callers can tell from -1, the result when time runs out.
        if (result == key_pgdn) return 0;
        // Tested after the keyboard, so a key waiting right at the deadline still counts.
        if (!ms_later(target, elapsed_ms())) return result;
        if (result > 0) continue;
        // Sleep to the deadline; a keystroke wakes the host early.
        h.idle_until_us(ms_to_host_us(target));
    }
}
