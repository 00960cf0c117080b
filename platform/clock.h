#pragma once
// The millisecond clock and the bounded waits built on it.

#include <cstdint>

// Milliseconds since the clock was started (signed 32-bit).
int32_t elapsed_ms();
// Takes clock_start; done once at program start (and by tests).
void start_clock();
// Host time (microseconds) at which elapsed_ms reads ms.
int64_t ms_to_host_us(int32_t ms);

// Waits until a reading is greater than elapsed_ms() + n, at most 1500
// further readings; returns at once for negative n.
void delay_ms(int16_t n);
// Waits until a reading is greater than target, at most 1500 readings;
// returns at once when the first reading already is.
void wait_past_ms(int32_t target);

// The calendar clock in whole seconds (the game's seed comes from it).
int64_t calendar_seconds();

// Readings of elapsed_ms since start-up, for tests of the waits.
uint64_t clock_readings();
