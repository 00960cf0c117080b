#pragma once
// A bounded pool of database connections shared by the server's threads:
// each call takes one for itself and gives it back; a connection that
// failed is dropped and a fresh one opened next time.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "board/server/database_time.h"

namespace board {

template <typename Connection>
class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;
    ConnectionPool(Opener open, int max_connections) : open_(std::move(open)), max_(max_connections) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
        Lease(Lease&& other) noexcept : pool_(other.pool_), c_(std::move(other.c_)), broken_(other.broken_) {
            other.timer_.stop_counting();
        }
        ~Lease() { pool_.give_back(std::move(c_), broken_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return c_.get(); }
        Connection& operator*() { return *c_; }
        // The connection is not to be used again.
        void broken() { broken_ = true; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> c_;
        bool broken_ = false;
        // A call's time on its connection is the database's.
        DatabaseTimer timer_;
    };

    Lease take() {
        std::unique_lock lock(mutex_);
        free_.wait(lock, [&] { return !idle_.empty() || open_count_ < max_; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
        ++open_count_;
        lock.unlock();
        try {
            return Lease(*this, open_());
        } catch (...) {
            lock.lock();
            --open_count_;
            free_.notify_one();
            throw;
        }
    }

private:
    void give_back(std::unique_ptr<Connection> c, bool broken) {
        if (!c) return;
        std::lock_guard lock(mutex_);
        if (broken) --open_count_;
        else idle_.push_back(std::move(c));
        free_.notify_one();
    }

    Opener open_;
    const int max_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_count_ = 0;
};

}  // namespace board
