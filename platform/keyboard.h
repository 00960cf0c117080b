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

extern const int16_t demo_keys[8];

// Outside demo mode: waits for a key and returns its code. In demo mode:
// never waits; a real key comes back negated, otherwise a demo key (or 0).
int16_t read_key();

// Waits up to n seconds for a key: -1 when none came, 0 for PgDn, else the
// key's code.
int16_t wait_key_seconds(int16_t n);
