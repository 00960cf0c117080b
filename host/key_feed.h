#pragma once
// Keystrokes that enter the type-ahead buffer just before a numbered call
// of key_waiting, whatever the buffer holds: a game asked the same
// questions gets the same answers, on any host and at any pace. Replays are
// played so, and tests feed their keys so.

#include <cstdint>
#include <map>

#include "host/key_buffer.h"

namespace tovlak {

class KeyFeed {
public:
    // `code` (a character, or 128 plus a scan code) enters just before call
    // number `call` of key_waiting, counted from 0; keys of one call enter
    // in the order they were added.
    void add(uint64_t call, int code) { keys_.emplace(call, code); }
    // One call of key_waiting: the keys due by it enter the buffer.
    void at_key_waiting(KeyBuffer& buffer);
    // The calls of key_waiting so far.
    uint64_t calls() const { return calls_; }
    // Keys still to enter the buffer.
    bool pending() const { return !keys_.empty(); }

private:
    std::multimap<uint64_t, int> keys_;
    uint64_t calls_ = 0;
};

}  // namespace tovlak
