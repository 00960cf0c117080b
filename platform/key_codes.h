#pragma once
// Key codes: an ordinary key is its character code, an extended key is
// 128 + its PC scan code (F10 is scan code 68, Up 72, Left 75, Down 80,
// PgDn 81, Del 83). The game reaches them through game/constants.h;
// platform/keyboard.cpp checks each against the keyboard's own table
// (host/pc_scan_codes.h), which the hosts deliver keys by.

#include <cstdint>

enum : int16_t {
    key_backspace = 8,
    key_enter = 13,
    key_escape = 27,
    key_space = 32,
    key_r = 'r',
    key_R = 'R',
    key_f10 = 128 + 68,
    key_up = 128 + 72,
    key_left = 128 + 75,
    key_down = 128 + 80,
    key_pgdn = 128 + 81,
    key_del = 128 + 83,
};
