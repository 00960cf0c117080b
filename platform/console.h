#pragma once
// The console's keyboard services. Each call is also where a pending break
// (Ctrl-C, Ctrl-Break, a termination signal) is delivered, as DOS did.

#include <cstdint>

// Nonzero if a keystroke is waiting; never waits.
int16_t key_waiting();
// The next character, 0 to 255, without echo; waits for one. An extended
// key arrives as 0 followed by its scan code.
int16_t read_console_char();

// Writes text to the program's standard output, as DOS did on the text
// screen it started from.
void write_standard_output(const char* text);

// Waits, without spinning, until key_waiting reports a key. Returns false
// if no key can ever come (a finished replay or key script).
bool wait_until_key_waiting();

// How many times key_waiting has been called since start-up.
uint64_t key_waiting_calls();
