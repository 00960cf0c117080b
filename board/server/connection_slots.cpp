/*
 * Admits connections and grants body memory against fixed limits, making room by marking slots as
 * dropping. An admitted slot is switched between waiting() and working(), which decides whether
 * victim() may pick it, and lives until close(). The public calls take the one mutex that guards
 * the maps and counters; victim() and drop() run under their caller's lock. A dropped slot stops
 * counting towards the limits at once, but keeps its entry until close().
 */
#include "board/server/connection_slots.h"

#include <algorithm>
#include <vector>

namespace board {

ConnectionSlots::Opened ConnectionSlots::open(const std::string& key, bool exempt, int64_t now_ms,
                                              std::shared_ptr<Progress> progress, std::function<void()> drop_it) {
    std::vector<std::function<void()>> drops;
    Opened opened{Admission::admitted};
    {
        std::lock_guard lock(mutex_);
        auto mine = per_address_.find(key);
        if (!exempt && mine != per_address_.end() && mine->second >= limits_.per_address)
            return {Admission::too_many_from_address};
        // Slots being dropped are not counted: with a limit of 100 and 100 open, dropping one
        // leaves 99, so the newcomer enters and slots_ holds 101 for a while.
        if (static_cast<int>(slots_.size()) - dropping_ >= limits_.max_connections) {
            const uint64_t v = victim(now_ms, false);
            if (v == 0) return {Admission::too_many};
            drop(v, drops);
        }
        // References into an unordered_map survive rehashing, so each slot can keep a pointer to
        // this count; close() erases the entry only when the count reaches zero.
        int& count = per_address_[key];
        ++count;
        opened.id = next_id_++;
        Slot& s = slots_[opened.id];
        s.key = key;
        s.address_count = &count;
        s.progress = std::move(progress);
        s.drop = std::move(drop_it);
        s.waiting_since_ms = now_ms;
        s.bytes_at_wait = s.progress->bytes.load();
    }
    for (auto& d : drops) d();
    return opened;
}

uint64_t ConnectionSlots::victim(int64_t now_ms, bool reading_body) const {
    uint64_t best = 0;
    double best_rate = 0;
    int64_t best_since = 0;
    for (const auto& [id, s] : slots_) {
        if (s.dropping || s.waiting_since_ms < 0 || (reading_body && s.body == 0)) continue;
        const uint64_t moved = s.progress->bytes.load() - s.bytes_at_wait;
        // At least 1 ms, so that a wait begun just now does not divide by zero. With 1024 slack
        // bytes and nothing moved, a wait of 1000 ms rates 1.024, or 0.256 if the address holds
        // four connections; the lowest rate is picked, and on a tie the longest wait.
        const int64_t waited = std::max<int64_t>(1, now_ms - s.waiting_since_ms);
        // Shared among the connections its address holds open.
        const double rate = static_cast<double>(moved + limits_.slack_bytes) / static_cast<double>(waited) /
                            std::max(1, *s.address_count);
        if (best == 0 || rate < best_rate || (rate == best_rate && s.waiting_since_ms < best_since)) {
            best = id;
            best_rate = rate;
            best_since = s.waiting_since_ms;
        }
    }
    return best;
}

void ConnectionSlots::drop(uint64_t id, std::vector<std::function<void()>>& drops) {
    Slot& s = slots_.at(id);
    s.dropping = true;
    ++dropping_;
    body_dropping_ += s.body;
    drops.push_back(s.drop);
}

void ConnectionSlots::waiting(uint64_t id, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    it->second.waiting_since_ms = now_ms;
    it->second.bytes_at_wait = it->second.progress->bytes.load();
}

void ConnectionSlots::working(uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(id);
    if (it != slots_.end()) it->second.waiting_since_ms = -1;
}

bool ConnectionSlots::take_body(uint64_t id, size_t bytes, int64_t now_ms) {
    std::vector<std::function<void()>> drops;
    bool taken = false;
    {
        std::lock_guard lock(mutex_);
        auto it = slots_.find(id);
        // A body larger than the whole budget is refused here, before it can cost others their
        // connections.
        if (it == slots_.end() || bytes > limits_.body_bytes) return false;
        // Room made by the bodies read most slowly, while some are.
        while (body_used_ - body_dropping_ + bytes > limits_.body_bytes) {
            const uint64_t v = victim(now_ms, true);
            // The asker can be the slowest reader itself if it already holds a body; it is then
            // refused rather than dropped.
            if (v == 0 || v == id) break;
            drop(v, drops);
        }
        if (body_used_ - body_dropping_ + bytes <= limits_.body_bytes) {
            it->second.body += bytes;
            body_used_ += bytes;
            taken = true;
        }
    }
    for (auto& d : drops) d();
    return taken;
}

void ConnectionSlots::release_body(uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    body_used_ -= it->second.body;
    if (it->second.dropping) body_dropping_ -= it->second.body;
    // Zeroed so that close() does not subtract the same bytes again.
    it->second.body = 0;
}

void ConnectionSlots::close(uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    Slot& s = it->second;
    body_used_ -= s.body;
    if (s.dropping) {
        --dropping_;
        body_dropping_ -= s.body;
    }
    if (--*s.address_count <= 0) per_address_.erase(s.key);
    slots_.erase(it);
}

int ConnectionSlots::count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(slots_.size());
}

size_t ConnectionSlots::body_bytes() {
    std::lock_guard lock(mutex_);
    return body_used_;
}

}  // namespace board
