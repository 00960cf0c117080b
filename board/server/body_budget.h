#pragma once
// The memory that request bodies may take at once, in all: a body takes its
// share before it is read (its declared length, or the route's limit when
// it declares none) and gives it back once its request has been answered.
// A body that finds the budget spent is refused at once, told when to try
// again, rather than left to wait with its connection open.

#include <cstddef>
#include <mutex>

namespace board {

class BodyBudget {
public:
    explicit BodyBudget(size_t bytes) : total_(bytes) {}

    // A share of the budget, given back when it goes.
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
        Share& operator=(Share&& other) noexcept;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share() { release(); }
        void release();

    private:
        friend class BodyBudget;
        Share(BodyBudget* budget, size_t bytes) : budget_(budget), bytes_(bytes) {}
        BodyBudget* budget_ = nullptr;
        size_t bytes_ = 0;
    };

    // False when the budget cannot hold bytes more now.
    bool take(size_t bytes, Share& share);
    size_t in_use();
    size_t total() const { return total_; }

private:
    void give_back(size_t bytes);

    const size_t total_;
    std::mutex mutex_;
    size_t used_ = 0;
};

}  // namespace board
