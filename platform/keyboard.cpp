#include "platform/keyboard.h"

#include "game/game_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/random.h"

const int16_t demo_keys[8] = {32, 200, 208, 0, 0, 0, 0, 0};

namespace {
int16_t take_key() {
    int16_t c = read_console_char();
    if (c == 0) c = static_cast<int16_t>(read_console_char() + 128);
    return c;
}
}  // namespace

int16_t read_key() {
    if (game.demo_mode == 0) return take_key();
    if (key_waiting()) return static_cast<int16_t>(-take_key());
    return demo_keys[random_below(8)];
}

int16_t wait_key_seconds(int16_t n) {
    int32_t start = elapsed_ms();
    int32_t target = start + static_cast<int32_t>(n) * 1000;
    if (target <= start) return -1;
    auto& h = tovlak::host();
    int16_t result = -1;
    for (;;) {
        if (result > 0) return result;
        if (key_waiting()) result = take_key();
        if (result == key_pgdn) return 0;
        if (elapsed_ms() >= target) return result;
        if (result > 0) continue;
        // Sleep to the deadline; a keystroke wakes the host early.
        h.idle_until_us(ms_to_host_us(target));
    }
}
