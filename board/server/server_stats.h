#pragma once
// What the server counts for /metrics: requests by route and status, games
// by outcome and reason, the time from a game's queueing to its verdict,
// the games with the verifying workers, database time and errors. Safe from any
// thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace board {

// A request's route as the metrics and the log name it: one of a fixed few,
// never the path a client made up.
std::string route_of(const std::string& path);

// What the exposition reads that the stats do not keep themselves.
struct StatsGauges {
    int connections = 0;
    int workers = 0;
};

class ServerStats {
public:
    void request(const std::string& route, int status);
    // outcome "accepted" (reason "") or "refused".
    void game(const std::string& outcome, const std::string& reason);
    void tickets_issued() { ++tickets_; }
    // A game handed to the workers, and its verdict (or failure) back.
    void queued() { ++in_pool_; }
    void not_queued() { --in_pool_; }
    void verified(double seconds);
    void database_error() { ++database_errors_; }
    int64_t in_pool() const { return in_pool_; }

    std::string exposition(const StatsGauges& gauges) const;

    // The bounds of the verification histogram, in seconds.
    static const std::vector<double>& verify_bounds();

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, uint64_t> requests_;
    std::map<std::pair<std::string, std::string>, uint64_t> games_;
    std::vector<uint64_t> verify_buckets_ = std::vector<uint64_t>(verify_bounds().size());
    uint64_t verify_count_ = 0;
    double verify_sum_ = 0;
    std::atomic<int64_t> in_pool_{0};
    std::atomic<uint64_t> tickets_{0};
    std::atomic<uint64_t> database_errors_{0};
};

}  // namespace board
