/*
 * Converts between Unix milliseconds and UTC dates with the chrono calendar types. Formatting goes
 * through civil, which splits a moment into a date and a second of the day; day_start_seconds goes
 * the other way and checks its text strictly. Text from day_of is in the form day_start_seconds
 * reads.
 */
#include "board/server/dates.h"

#include <chrono>
#include <cstdio>

namespace board {

namespace {
using namespace std::chrono;

struct Civil {
    int year;
    unsigned month, day;
    int64_t second_of_day;
};

Civil civil(int64_t unix_ms) {
    const sys_time<milliseconds> t{milliseconds(unix_ms)};
    // floor rounds towards the past, so -1 ms falls on 1969-12-31 with second_of_day 86399; a
    // plain cast would give 1970-01-01 and a negative time.
    const sys_days d = floor<days>(t);
    const year_month_day ymd{d};
    return {int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
            duration_cast<seconds>(t - d).count()};
}
}  // namespace

int64_t now_ms() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string iso8601(int64_t unix_ms) {
    const Civil c = civil(unix_ms);
    char text[32];
    // Second 45296 prints as 12:34:56.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", c.year, c.month, c.day,
                  int(c.second_of_day / 3600), int(c.second_of_day / 60 % 60), int(c.second_of_day % 60));
    return text;
}

std::string day_of(int64_t unix_ms) {
    const Civil c = civil(unix_ms);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", c.year, c.month, c.day);
    return text;
}

std::optional<int64_t> day_start_seconds(std::string_view day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
    auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            // The -1 for a non-digit fails the lower bounds tested below.
            if (day[i] < '0' || day[i] > '9') return -1;
            v = v * 10 + (day[i] - '0');
        }
        return v;
    };
    const int y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (y < 2000 || m < 1 || d < 1) return std::nullopt;
    const year_month_day ymd{year(y), month(unsigned(m)), std::chrono::day(unsigned(d))};
    // ok() knows the month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
    if (!ymd.ok()) return std::nullopt;
    return duration_cast<seconds>(sys_days(ymd).time_since_epoch()).count();
}

}  // namespace board
