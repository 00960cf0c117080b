/*
 * Turns events into one-line key=value texts and hands them to a sink. Logging, counting and the
 * periodic tick first close an interval that has ended, so its totals come out ahead of the new
 * interval's first line. The counters are shared under one mutex, which the private methods expect
 * the caller to hold. Nothing runs by itself: totals appear when some call arrives after the
 * interval's end, or at a flush.
 */
#include "board/server/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "board/server/dates.h"

namespace board {

EventLog::EventLog(Sink sink, Clock clock, int64_t interval_ms, size_t lines_an_interval)
    : sink_(std::move(sink)),
      clock_(std::move(clock)),
      interval_ms_(interval_ms),
      lines_an_interval_(lines_an_interval) {}

std::string EventLog::quote(const std::string& value) {
    // An empty value is quoted too, so that key= is followed by "".
    bool plain = !value.empty();
    for (const char c : value)
        if (c <= ' ' || c == '"' || c == '=' || c == '\\' || c > '~') plain = false;
    if (plain) return value;
    std::string out = "\"";
    for (const char c : value) {
        // Unsigned, since a negative char would widen to eight hex digits; a newline comes out as
        // \x0a.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u > 0x7e) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string EventLog::format(const std::string& name, const LogFields& fields) {
    std::string line = "event=" + quote(name);
    for (const auto& [key, value] : fields) line += " " + key + "=" + quote(value);
    return line;
}

void EventLog::event(const std::string& name, const LogFields& fields) {
    const std::string body = format(name, fields);
    std::lock_guard lock(mutex_);
    const int64_t now = clock_();
    roll_if_due(now);
    write(body, now);
}

void EventLog::failure(const std::string& name, const LogFields& fields) {
    // The body carries no time, so the same failure gives the same key in repeats_.
    const std::string body = format(name, fields);
    std::lock_guard lock(mutex_);
    const int64_t now = clock_();
    roll_if_due(now);
    // Looked up before the limit is tested: a known line keeps its own count even when the
    // interval is full.
    if (auto it = repeats_.find(body); it != repeats_.end()) {
        ++it->second;
        return;
    }
    if (written_ >= lines_an_interval_) {
        ++suppressed_;
        return;
    }
    ++written_;
    repeats_.emplace(body, 0);
    write(body, now);
}

void EventLog::count(const std::string& name, int64_t by) {
    std::lock_guard lock(mutex_);
    roll_if_due(clock_());
    counts_[name] += by;
}

void EventLog::tick() {
    std::lock_guard lock(mutex_);
    roll_if_due(clock_());
}

void EventLog::flush() {
    std::lock_guard lock(mutex_);
    const int64_t now = clock_();
    write_counts(now);
    interval_end_ = now + interval_ms_;
}

void EventLog::write(const std::string& body, int64_t now) { sink_("time=" + iso8601(now) + " " + body + "\n"); }

void EventLog::roll_if_due(int64_t now) {
    if (interval_end_ == 0) interval_end_ = now + interval_ms_;
    // With an end of 100000 and an interval of 60000, a call at 230000 moves the end to 280000.
    if (now < interval_end_) return;
    write_counts(now);
    // Whole intervals from the first: a quiet hour leaves no gap of lines.
    interval_end_ = now + interval_ms_ - (now - interval_end_) % interval_ms_;
}

void EventLog::write_counts(int64_t now) {
    const std::string interval = std::to_string(interval_ms_ / 1000);
    for (auto it = repeats_.begin(); it != repeats_.end();) {
        // No repeats since the last totals: forgetting the line lets its next occurrence be
        // written in full again.
        if (it->second == 0) {
            it = repeats_.erase(it);
            continue;
        }
        write(it->first + " repeated=" + std::to_string(it->second) + " interval_s=" + interval, now);
        // Still storming: the next interval counts it from the start.
        it->second = 0;
        ++it;
    }
    // Written directly, since failure would lock the mutex already held here.
    if (suppressed_ > 0)
        write(format("log_suppressed", {{"count", std::to_string(suppressed_)}, {"interval_s", interval}}), now);
    for (const auto& [name, n] : counts_)
        if (n > 0) write(format(name, {{"count", std::to_string(n)}, {"interval_s", interval}}), now);
    counts_.clear();
    written_ = 0;
    suppressed_ = 0;
}

EventLog& server_log() {
    static EventLog log(
        [](const std::string& line) {
            // One write a line, so that lines of threads never interleave.
            size_t done = 0;
            while (done < line.size()) {
                // write may take part of the line, so the loop goes on from done; an error other
                // than an interruption drops the rest.
                const ssize_t n = ::write(2, line.data() + done, line.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return;
                done += static_cast<size_t>(n);
            }
        },
        [] { return now_ms(); });
    return log;
}

}  // namespace board
