#pragma once
// Reading keys from the console as key codes (platform/key_codes.h).

#include <cstdint>

// Waits for a keystroke and returns its key code.
int16_t read_key_code();

// Waits up to n seconds for a key: -1 when none came, 0 for PgDn, else the
// key's code.
int16_t wait_key_seconds(int16_t n);
