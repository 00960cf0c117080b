#pragma once
// The millisecond clock and the bounded waits built on it.

#include <cstdint>

// Whole milliseconds since the clock was started (signed 32-bit). A run longer
// than 24.8 days wraps round to negative readings, and on: moments are
// compared and counted on from with ms_later and ms_after, which hold for
// as long as the program runs (for moments less than 24.8 days apart).
int32_t elapsed_ms();
// Takes clock_start; done once at program start (and by tests).
void start_clock();
// For tests of long runs: as if the clock had been started ms ago.
void start_clock_at(int64_t ms);
// Host time (microseconds) at which elapsed_ms reads ms: the moment
// nearest the latest reading.
int64_t ms_to_host_us(int32_t ms);
// The reading n milliseconds after reading ms.
int32_t ms_after(int32_t ms, int32_t n);
// Whether reading a comes after reading b.
bool ms_later(int32_t a, int32_t b);

// Waits until a reading is greater than elapsed_ms() + n, at most 1500
// further readings; returns at once for negative n. Readings are whole
// milliseconds, so delay_ms (0) lasts until the millisecond changes.
void delay_ms(int16_t n);
// Waits until a reading is greater than target, at most 1500 readings;
// returns at once when the first reading already is.
void wait_past_ms(int32_t target);

// The calendar clock in whole seconds (the game's seed comes from it).
int64_t calendar_seconds();

// Readings of elapsed_ms since start-up, for tests of the waits.
uint64_t clock_readings();
