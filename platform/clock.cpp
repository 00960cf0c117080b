#include "platform/clock.h"

#include "host/host.h"

namespace {
int64_t clock_start = 0;
int64_t last_reading_us = 0;  // host time of the latest reading
uint64_t readings = 0;
constexpr int max_readings = 1500;

// The host time at which elapsed_ms reads ms: the 32-bit count wraps round
// every 49.7 days, so of all the moments it reads ms, the one nearest the
// latest reading. Within the first 24.8 days that is the only one.
int64_t host_us_of(int32_t ms) {
    const int64_t latest_ms = (last_reading_us - clock_start) / 1000;
    const int32_t ahead = static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(latest_ms));
    return clock_start + (latest_ms + ahead) * 1000;
}

// The whole-millisecond reading at the latest host time read.
int32_t whole_ms() {
    const int64_t ms = (last_reading_us - clock_start) / 1000;
    // Past 2^31 the count wraps round, as a 32-bit counter does.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

int32_t take_reading() {
    ++readings;
    last_reading_us = tovlak::host().monotonic_us();
    return whole_ms();
}

// Reads the clock until a reading is greater than target, at most 1500
// times. Readings are whole milliseconds, so a wait ends when the clock
// reaches target + 1: a reading equal to target does not end it. Between
// readings the host sleeps to that moment, so a wait costs a handful of
// readings, not a busy loop.
void wait_past(int32_t target) {
    auto& h = tovlak::host();
    const int64_t first_later_us = host_us_of(ms_after(target, 1));
    for (int i = 0; i < max_readings; ++i) {
        if (ms_later(take_reading(), target)) return;
        h.idle_until_us(first_later_us);
    }
}
}  // namespace

void start_clock() {
    clock_start = tovlak::host().monotonic_us();
    last_reading_us = clock_start;
}

void start_clock_at(int64_t ms) {
    last_reading_us = tovlak::host().monotonic_us();
    clock_start = last_reading_us - ms * 1000;
}

int32_t elapsed_ms() { return take_reading(); }

int32_t ms_after(int32_t ms, int32_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(ms) + static_cast<uint32_t>(n));
}

bool ms_later(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) > 0;
}

int64_t ms_to_host_us(int32_t ms) { return host_us_of(ms); }

void delay_ms(int16_t n) {
    const int32_t start = elapsed_ms();
    if (n < 0) return;
    wait_past(ms_after(start, n));
}

void wait_past_ms(int32_t target) {
    const int32_t now = elapsed_ms();
    if (ms_later(now, target)) return;
    wait_past(target);
}

int64_t calendar_seconds() { return tovlak::host().calendar_seconds(); }

uint64_t clock_readings() { return readings; }
