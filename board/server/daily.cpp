/*
 * Derives a repeatable second from a day: the first eight bytes of its keyed hash form a number,
 * whose remainder is added to the day's start.
 */
#include "board/server/daily.h"

#include "board/server/crypto.h"
#include "board/server/dates.h"

namespace board {

DailySecond::DailySecond(const std::string& secret) : key_(hmac_sha256(secret, "tovlak-board daily second")) {}

int64_t DailySecond::of(const std::string& day) const {
    const std::string mac = hmac_sha256(key_, day);
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n = n << 8 | static_cast<unsigned char>(mac[i]);
    // The remainder is taken while n is unsigned, so it lies between 0 and 86399.
    return day_start_seconds(day).value_or(0) + static_cast<int64_t>(n % 86400);
}

}  // namespace board
