#pragma once
// The daily challenge's calendar second: the same for everyone on a UTC day,
// and unknown before it, as it comes from the date and the server's secret.

#include <cstdint>
#include <string>

namespace board {

class DailySecond {
public:
    explicit DailySecond(const std::string& secret);
    // A second of the day itself; day is a valid "YYYY-MM-DD".
    int64_t of(const std::string& day) const;

private:
    std::string key_;
};

}  // namespace board
