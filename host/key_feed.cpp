#include "host/key_feed.h"

namespace tovlak {

void KeyFeed::at_key_waiting(KeyBuffer& buffer) {
    const uint64_t call = calls_++;
    for (auto due = keys_.begin(); due != keys_.end() && due->first <= call; due = keys_.erase(due))
        buffer.push_code_always(due->second);
}

}  // namespace tovlak
