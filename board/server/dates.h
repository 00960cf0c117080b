#pragma once
// The server's clock and the calendar days of the daily boards (UTC).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

// Milliseconds since 1970 on the system clock.
int64_t now_ms();
// "2024-05-01T12:34:56Z".
std::string iso8601(int64_t unix_ms);
// "2024-05-01", the UTC day of the moment.
std::string day_of(int64_t unix_ms);
// The first second of a "YYYY-MM-DD" day, when it is a real date of the
// years 2000 to 9999.
std::optional<int64_t> day_start_seconds(std::string_view day);

}  // namespace board
