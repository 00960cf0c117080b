#include "platform/clock.h"

#include "host/host.h"

namespace {
int64_t clock_start = 0;
uint64_t readings = 0;
constexpr int max_readings = 1500;

// Reads the clock until a reading is greater than target, at most 1500
// times. The readings here are exact to the microsecond, so a wait ends
// just past its millisecond, not at the next one: a 50 ms pace tick lasts
// 50 ms, back to back, without gaining a millisecond a tick. Between
// readings the host sleeps to that moment, so a wait costs a handful of
// readings, not a busy loop.
void wait_past(int32_t target) {
    auto& h = tovlak::host();
    int64_t deadline = ms_to_host_us(target);
    for (int i = 0; i < max_readings; ++i) {
        ++readings;
        if (h.monotonic_us() > deadline) return;
        h.idle_until_us(deadline + 1);
    }
}
}  // namespace

void start_clock() { clock_start = tovlak::host().monotonic_us(); }

int32_t elapsed_ms() {
    ++readings;
    int64_t us = tovlak::host().monotonic_us() - clock_start;
    return static_cast<int32_t>(us / 1000);
}

int64_t ms_to_host_us(int32_t ms) { return clock_start + static_cast<int64_t>(ms) * 1000; }

void delay_ms(int16_t n) {
    int32_t start = elapsed_ms();
    int32_t target = start + n;
    if (target < start) return;
    wait_past(target);
}

void wait_past_ms(int32_t target) {
    int32_t now = elapsed_ms();
    if (now > target) return;
    wait_past(target);
}

int64_t calendar_seconds() { return tovlak::host().calendar_seconds(); }

uint64_t clock_readings() { return readings; }
