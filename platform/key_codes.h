#pragma once
// Key codes: an ordinary key is its character code, an extended key is
// 128 + its PC scan code. The game reaches them through game/constants.h.

#include <cstdint>

enum : int16_t {
    key_backspace = 8, key_enter = 13, key_escape = 27, key_space = 32,
    key_r = 114, key_R = 82,
    key_f10 = 196, key_up = 200, key_left = 203, key_down = 208,
    key_pgdn = 209, key_del = 211,
};
