#include "board/server/watching.h"

#include "board/server/dates.h"
#include "board/server/limits.h"

namespace board {

int64_t watchable_from_ms(const std::string& day) {
    if (day.empty()) return 0;
    const auto start = day_start_seconds(day);
    // A day that is not a date is never opened.
    if (!start) return INT64_MAX;
    return (*start + 86400) * 1000 + ticket_lifetime_ms + ticket_clock_skew_ms;
}

bool may_watch(const std::string& day, int64_t now_ms) { return now_ms >= watchable_from_ms(day); }

}  // namespace board
