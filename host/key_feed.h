#pragma once
// Keystrokes that enter the type-ahead buffer just before a numbered call
// of key_waiting, whatever the buffer holds: a game asked the same
// questions gets the same answers, on any host and at any pace. Replays are
// played so, and tests feed their keys so.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/key_buffer.h"

namespace tovlak {

class KeyFeed {
public:
    // `code` (a character, or 128 plus a scan code) enters just before call
    // number `call` of key_waiting, counted from 0; keys of one call enter
    // in the order they were added. A call already made means the next one.
    void add(uint64_t call, int code);
    // Room for this many keys more, for a caller that adds them all at once.
    void reserve(size_t keys) { keys_.reserve(keys_.size() + keys); }
    // One call of key_waiting: the keys due by it enter the buffer.
    void at_key_waiting(KeyBuffer& buffer);
    // The calls of key_waiting so far.
    uint64_t calls() const { return calls_; }
    // Keys still to enter the buffer.
    bool pending() const { return next_ != keys_.size(); }

private:
    struct Key {
        uint64_t call;
        int code;
    };
    // Ordered by call, keys of one call in the order added; those before
    // next_ have entered.
    std::vector<Key> keys_;
    size_t next_ = 0;
    uint64_t calls_ = 0;
};

}  // namespace tovlak
