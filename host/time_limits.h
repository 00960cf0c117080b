#pragma once
// How far a host's clocks reach: the limits of the moments and calendar
// seconds a command line may name.

#include <cstdint>

namespace tovlak {

// The latest moment a run can name, in milliseconds: its microseconds still
// fit a host's 64-bit clock.
constexpr int64_t max_virtual_ms = INT64_MAX / 1000;
// The latest calendar second a run may start at: the calendar still fits
// 64 bits after the longest run.
constexpr int64_t max_calendar_seconds = INT64_MAX - INT64_MAX / 1000000;

}  // namespace tovlak
