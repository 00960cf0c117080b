#pragma once
// The server's log: one event a line on standard error, as key=value pairs
// that journald and log shippers take ("time=... event=game_accepted id=12
// score=1045"). Values with spaces, quotes or '=' are quoted; bytes outside
// printable ASCII are written as \xHH, so a line is always one line.
//
// It is bounded: a line identical to one already written in this interval
// (a storm of the same failure) is counted, not written, and the count is
// written once when the interval ends ("repeated=N"); a storm that goes on
// is one count line an interval. Beyond a number of distinct bounded lines
// an interval, the rest are only counted ("event=log_suppressed"). Counted
// events (tickets issued) are written in aggregate once an interval.
//
// The clock is a seam: the tests drive it, and nothing here sleeps.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace board {

using LogFields = std::vector<std::pair<std::string, std::string>>;

class EventLog {
public:
    // Milliseconds since 1970.
    using Clock = std::function<int64_t()>;
    // Writes one whole line, newline included.
    using Sink = std::function<void(const std::string&)>;

    static constexpr int64_t default_interval_ms = 60'000;
    static constexpr size_t default_lines_an_interval = 1000;

    EventLog(Sink sink, Clock clock, int64_t interval_ms = default_interval_ms,
             size_t lines_an_interval = default_lines_an_interval);

    // An event always written (a start, a stop, a game taken, a removal).
    void event(const std::string& name, const LogFields& fields = {});
    // A failure, written under the bounds above.
    void failure(const std::string& name, const LogFields& fields = {});
    // One more of an event counted for the interval's aggregate line
    // ("event=NAME count=N interval_s=S").
    void count(const std::string& name, int64_t by = 1);
    // Writes what the interval counted if it is over; the server calls it
    // now and then so that counts do not wait for the next event.
    void tick();
    // Writes every count now, interval over or not (at a stop).
    void flush();

    // The line an event makes, without its time (for tests and callers that
    // compare lines).
    static std::string format(const std::string& name, const LogFields& fields);
    static std::string quote(const std::string& value);

private:
    void write(const std::string& body, int64_t now);
    void roll_if_due(int64_t now);
    void write_counts(int64_t now);

    Sink sink_;
    Clock clock_;
    const int64_t interval_ms_;
    const size_t lines_an_interval_;
    std::mutex mutex_;
    int64_t interval_end_ = 0;
    // Bounded lines of this interval and how many more of each came; a line
    // still storming from the last interval starts again at its count.
    std::map<std::string, int64_t> repeats_;
    size_t written_ = 0;
    int64_t suppressed_ = 0;
    std::map<std::string, int64_t> counts_;
};

// The server's log on standard error, on the real clock.
EventLog& server_log();

}  // namespace board
