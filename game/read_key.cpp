/*
 * Chooses the key source by demo mode; the minus sign lets run_ticks tell a real key from a
 * made-up one.
 */
#include "game/read_key.h"

#include "game/constants.h"
#include "game/game_state.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/random.h"

// Five of the eight entries are 0, a tick without a key.
const int16_t demo_keys[8] = {key_space, key_up, key_down, 0, 0, 0, 0, 0};

int16_t read_key() {
    if (game.demo_mode == 0) return read_key_code();
    if (key_waiting()) return static_cast<int16_t>(-read_key_code());
    return demo_keys[random_below(8)];
}
