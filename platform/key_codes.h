#pragma once
// Key codes: an ordinary key is its character code, an extended key is
// 128 + its PC scan code. The game reaches them through game/constants.h;
// the characters and scan codes themselves come from the keyboard's table.

#include <cstdint>

#include "host/pc_scan_codes.h"

enum : int16_t {
    key_backspace = tovlak::ascii::backspace,
    key_enter = tovlak::ascii::enter,
    key_escape = tovlak::ascii::escape,
    key_space = tovlak::ascii::space,
    key_r = 'r',
    key_R = 'R',
    key_f10 = tovlak::extended_key_code(tovlak::scan::f10),
    key_up = tovlak::extended_key_code(tovlak::scan::up),
    key_left = tovlak::extended_key_code(tovlak::scan::left),
    key_down = tovlak::extended_key_code(tovlak::scan::down),
    key_pgdn = tovlak::extended_key_code(tovlak::scan::page_down),
    key_del = tovlak::extended_key_code(tovlak::scan::del),
};
