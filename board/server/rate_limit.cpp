/*
 * Limits requests with a token bucket for each key: a request costs one token, and tokens flow
 * back with time up to the burst. Buckets are refilled only when looked at, from the time passed
 * since the last look. allow and retry_after_seconds take the mutex; refill and forget_full count
 * on their caller holding it.
 */
#include "board/server/rate_limit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>

namespace board {

// A burst below 1 would never let a bucket reach the whole token that allow asks for.
RateLimiter::RateLimiter(double per_second, double burst, size_t max_addresses)
    : rate_(per_second), burst_(std::max(1.0, burst)), max_(max_addresses) {}

void RateLimiter::refill(Bucket& b, int64_t now_ms) const {
    if (now_ms > b.at_ms) {
        b.tokens = std::min(burst_, b.tokens + rate_ * static_cast<double>(now_ms - b.at_ms) / 1000.0);
        b.at_ms = now_ms;
    }
}

// A full bucket equals a new one, so dropping it loses nothing. The sweep visits every bucket,
// hence at most one a second.
void RateLimiter::forget_full(int64_t now_ms) {
    if (now_ms - swept_ms_ < 1000) return;
    swept_ms_ = now_ms;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        refill(it->second, now_ms);
        it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
    }
}

bool RateLimiter::allow(const std::string& key, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= max_) forget_full(now_ms);
        // With no room left, a new key is refused, while known keys go on.
        if (buckets_.size() >= max_) return false;
        it = buckets_.emplace(key, Bucket{burst_, now_ms}).first;
    }
    refill(it->second, now_ms);
    if (it->second.tokens < 1.0) return false;
    it->second.tokens -= 1.0;
    return true;
}

int RateLimiter::retry_after_seconds(const std::string& key, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end() || rate_ <= 0) return 1;
    refill(it->second, now_ms);
    // With 0.25 tokens and a rate of 0.5, 0.75 / 0.5 = 1.5 rounds up to 2 seconds.
    return std::max(1, static_cast<int>(std::ceil((1.0 - it->second.tokens) / rate_)));
}

// An IPv4 address mapped into IPv6 gets the key of its plain IPv4 form, so both share one bucket.
// Other IPv6 addresses lose their lower 8 bytes. Text that is not IPv6 is returned as it is.
std::string address_key(const std::string& address) {
    in6_addr a6{};
    if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return address;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, a6.s6_addr + 12, text, sizeof text);
        return text;
    }
    std::fill(a6.s6_addr + 8, a6.s6_addr + 16, 0);
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, &a6, text, sizeof text);
    return std::string(text) + "/64";
}

}  // namespace board
