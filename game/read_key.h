#pragma once
// The game's key reader: real keys, or in demo mode the demo's own keys.

#include <cstdint>

extern const int16_t demo_keys[8];

// Outside demo mode: waits for a key and returns its code. In demo mode:
// never waits; a real key comes back negated, otherwise a demo key (or 0).
int16_t read_key();
