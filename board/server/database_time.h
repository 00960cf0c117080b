#pragma once
// Time the database took: microseconds that calls held a connection (or the
// SQLite writer spent in its transactions), summed over the process, for
// /metrics.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace board {

inline std::atomic<uint64_t> database_busy_us{0};

// Adds its own lifetime to database_busy_us.
class DatabaseTimer {
public:
    DatabaseTimer() : start_(std::chrono::steady_clock::now()) {}
    ~DatabaseTimer() {
        if (counting_)
            database_busy_us += static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_)
                    .count());
    }
    DatabaseTimer(const DatabaseTimer&) = delete;
    DatabaseTimer& operator=(const DatabaseTimer&) = delete;
    // Its time is counted by another.
    void stop_counting() { counting_ = false; }

private:
    std::chrono::steady_clock::time_point start_;
    bool counting_ = true;
};

}  // namespace board
