#pragma once
// Key codes: an ordinary key is its character code, an extended key is
// 128 + its PC scan code.

#include <cstdint>

enum : int16_t {
    key_backspace = 8, key_enter = 13, key_escape = 27, key_space = 32,
    key_r = 114, key_R = 82,
    key_f10 = 196, key_up = 200, key_left = 203, key_down = 208,
    key_pgdn = 209, key_del = 211,
};

// Waits for a keystroke and returns its key code.
int16_t read_key_code();

// Waits up to n seconds for a key: -1 when none came, 0 for PgDn, else the
// key's code.
int16_t wait_key_seconds(int16_t n);
