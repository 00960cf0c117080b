#include "host/key_feed.h"

#include <algorithm>

namespace tovlak {

void KeyFeed::add(uint64_t call, int code) {
    // Keys come in order of their calls, as a replay holds them; one that
    // does not goes after the waiting keys of its call and before later ones.
    if (keys_.empty() || keys_.back().call <= call) {
        keys_.push_back({call, code});
        return;
    }
    const auto at = std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(), call,
                                     [](uint64_t c, const Key& k) { return c < k.call; });
    keys_.insert(at, {call, code});
}

void KeyFeed::at_key_waiting(KeyBuffer& buffer) {
    const uint64_t call = calls_++;
    while (next_ != keys_.size() && keys_[next_].call <= call) buffer.push_code_always(keys_[next_++].code);
    // Every key has entered: the room is used again by keys added later.
    if (next_ == keys_.size() && next_ != 0) {
        keys_.clear();
        next_ = 0;
    }
}

}  // namespace tovlak
