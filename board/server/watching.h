#pragma once
// Whether an entry's game may be watched (its recording downloaded, a watch
// link shown): an all-time entry's at once; a daily entry's only once every
// ticket of its day has expired, so that nobody plays the day's deal with
// another's game in view. Every page and answer that offers a recording
// asks here.

#include <cstdint>
#include <string>

namespace board {

// When the recordings of a daily board's entries open, in milliseconds since
// 1970: the end of the day, a ticket's life and the clock skew allowed
// between servers later. 0 for day "" (the all-time board only).
int64_t watchable_from_ms(const std::string& day);
bool may_watch(const std::string& day, int64_t now_ms);

}  // namespace board
