#pragma once
// Requests a second per client address: a bucket of tokens per address that
// refills at the rate and holds a burst. An IPv6 address counts by its /64,
// which one subscriber holds whole. The table is bounded: when it is full,
// the buckets that have refilled are forgotten, and while that frees no
// room, addresses not yet in it are refused (the table is swept at most
// once a second).

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class RateLimiter {
public:
    RateLimiter(double per_second, double burst, size_t max_addresses = 100000);
    // True when the address may make a request at now_ms; takes a token.
    bool allow(const std::string& address_key, int64_t now_ms);
    // Seconds until the address has a token again.
    int retry_after_seconds(const std::string& address_key, int64_t now_ms);

private:
    struct Bucket {
        double tokens;
        int64_t at_ms;
    };
    void refill(Bucket& b, int64_t now_ms) const;
    void forget_full(int64_t now_ms);

    const double rate_, burst_;
    const size_t max_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    int64_t swept_ms_ = INT64_MIN / 2;
};

// The key an address is counted by: an IPv4 address as it is (also when
// mapped into IPv6), an IPv6 address by its first 64 bits.
std::string address_key(const std::string& address);

}  // namespace board
