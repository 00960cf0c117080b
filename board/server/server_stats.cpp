/*
 * Counts what the server does and writes the counts as text for a metrics scraper. The maps and
 * the histogram share one mutex, while the simple counters are atomics, so that counting a ticket
 * or a queued game takes no lock. A game raises in_pool_ when it is queued and lowers it when its
 * verdict comes or it was not queued after all; exposition derives both the queue's depth and the
 * busy workers from that one number.
 */
#include "board/server/server_stats.h"

#include <algorithm>

#include "board/server/database_time.h"
#include "board/server/metrics_text.h"

namespace board {

namespace {
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool ends_with(const std::string& s, const char* suffix) {
    // The size test comes first, as the subtraction would wrap round for a string shorter than the
    // suffix.
    const std::string tail(suffix);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

// Maps a path to one of a fixed set of names, so that clients cannot grow the requests map with
// paths they invent. The order matters, narrow patterns before the catch-alls:
// "/api/games/7/replay" is "/api/games/ID/replay", while "/api/games/7" falls through to
// "/api/other".
std::string route_of(const std::string& path) {
    for (const char* exact :
         {"/api/tickets", "/api/games", "/api/boards/all", "/healthz", "/readyz", "/metrics", "/board"})
        if (path == exact) return exact;
    if (path == "/board/") return "/board";
    if (starts_with(path, "/api/boards/daily/")) return "/api/boards/daily/DAY";
    if (starts_with(path, "/api/games/") && ends_with(path, "/replay")) return "/api/games/ID/replay";
    if (starts_with(path, "/api/")) return "/api/other";
    if (starts_with(path, "/board/daily/")) return "/board/daily/DAY";
    if (starts_with(path, "/board/")) return "/board/other";
    if (path.empty()) return "none";
    return "/*";
}

void ServerStats::request(const std::string& route, int status) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
}

void ServerStats::game(const std::string& outcome, const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++games_[{outcome, reason}];
}

void ServerStats::verified(double seconds) {
    --in_pool_;
    std::lock_guard lock(mutex_);
    const auto& bounds = verify_bounds();
    for (size_t i = 0; i < bounds.size(); ++i)
        if (seconds <= bounds[i]) {
            // Only the first bound that is large enough is counted, so the buckets are not
            // cumulative: 0.03 s goes to the 0.05 bucket alone. A time above 30 s goes to none and
            // shows in the count and sum.
            ++verify_buckets_[i];
            break;
        }
    ++verify_count_;
    verify_sum_ += seconds;
}

// The bounds must ascend, since verified() takes the first that fits. They also give
// verify_buckets_ its size, so the two share their indexes.
const std::vector<double>& ServerStats::verify_bounds() {
    static const std::vector<double> bounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};
    return bounds;
}

std::string ServerStats::exposition(const StatsGauges& g) const {
    MetricsText m;
    std::lock_guard lock(mutex_);
    m.family("tovlak_board_requests_total", "counter", "HTTP requests answered, by route and status.");
    for (const auto& [key, n] : requests_)
        m.sample("tovlak_board_requests_total", {{"route", key.first}, {"status", std::to_string(key.second)}},
                 static_cast<double>(n));
    m.family("tovlak_board_games_total", "counter", "Games posted, by outcome and the reason of a refusal.");
    for (const auto& [key, n] : games_)
        m.sample("tovlak_board_games_total", {{"outcome", key.first}, {"reason", key.second}}, static_cast<double>(n));
    m.family("tovlak_board_tickets_total", "counter", "Tickets issued.");
    m.sample("tovlak_board_tickets_total", {}, static_cast<double>(tickets_.load()));
    m.family("tovlak_board_verify_seconds", "histogram", "Time from a game's queueing to its verdict.");
    m.histogram("tovlak_board_verify_seconds", {}, verify_bounds(), verify_buckets_, verify_count_, verify_sum_);
    // Held at 0 or above, then split by the number of workers: 10 games with 4 workers are 6
    // waiting and 4 busy; 3 games are 0 waiting and 3 busy.
    const int64_t in_pool = std::max<int64_t>(0, in_pool_.load());
    m.family("tovlak_board_queue_depth", "gauge", "Games waiting for a verifying worker.");
    m.sample("tovlak_board_queue_depth", {}, static_cast<double>(std::max<int64_t>(0, in_pool - g.workers)));
    m.family("tovlak_board_workers_busy", "gauge", "Verifying workers replaying a game.");
    m.sample("tovlak_board_workers_busy", {}, static_cast<double>(std::min<int64_t>(in_pool, g.workers)));
    m.family("tovlak_board_workers", "gauge", "Verifying workers in all.");
    m.sample("tovlak_board_workers", {}, g.workers);
    m.family("tovlak_board_connections", "gauge", "Open HTTP connections.");
    m.sample("tovlak_board_connections", {}, g.connections);
    m.family("tovlak_board_database_seconds_total", "counter", "Time spent in database calls.");
    // Kept in microseconds, given in seconds: 2500000 becomes 2.5.
    m.sample("tovlak_board_database_seconds_total", {}, static_cast<double>(database_busy_us.load()) / 1e6);
    m.family("tovlak_board_database_errors_total", "counter", "Database calls that failed.");
    m.sample("tovlak_board_database_errors_total", {}, static_cast<double>(database_errors_.load()));
    return m.text();
}

}  // namespace board
