/*
 * Counts the bytes lent out under one mutex; moving a Share passes its claim on, so each grant is
 * given back once.
 */
#include "board/server/body_budget.h"

namespace board {

BodyBudget::Share& BodyBudget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        other.budget_ = nullptr;
    }
    return *this;
}

void BodyBudget::Share::release() {
    if (budget_) budget_->give_back(bytes_);
    budget_ = nullptr;
}

bool BodyBudget::take(size_t bytes, Share& share) {
    // Must come before the lock: release() locks the same mutex, and so would the assignment below
    // if share still held bytes of this budget.
    share.release();
    std::lock_guard lock(mutex_);
    if (bytes > total_ - used_) return false;
    used_ += bytes;
    share = Share(this, bytes);
    return true;
}

size_t BodyBudget::in_use() {
    std::lock_guard lock(mutex_);
    return used_;
}

void BodyBudget::give_back(size_t bytes) {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
}

}  // namespace board
