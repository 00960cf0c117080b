#pragma once
// The server's connection slots and the memory of request bodies, shared
// fairly under a flood. Connections are bounded in all and per client
// address, and the bodies being read and handled in all (a body takes its
// declared length, or the route's limit when it declares none, before it is
// read, until its request has been answered).
//
// When every slot is taken, a newcomer is still admitted and room is made
// for it: the connection that waits on its client (for a request, or for it
// to read an answer) and has moved the fewest bytes a second while waiting,
// shared among the connections its address holds, is dropped; each is
// counted a little ahead (slack_bytes) so that one just opened is not taken
// for a stalled one. Bodies make room in the same way, among the
// connections whose bodies are still being read. A client that sends its
// request promptly is soon served and is not dropped while the server works
// on it; one that holds a slot or a body's memory with half a request falls
// behind every newcomer, and an address that holds many falls behind
// sooner.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/server/limits.h"

namespace board {

struct SlotLimits {
    int max_connections = default_max_connections;
    int per_address = default_connections_per_address;
    size_t body_bytes = default_body_memory_bytes;
    // The bytes a waiting connection is counted ahead by: about a request.
    uint64_t slack_bytes = 1024;
};

class ConnectionSlots {
public:
    // The bytes a connection has moved, counted by its stream.
    struct Progress {
        std::atomic<uint64_t> bytes{0};
    };
    enum class Admission { admitted, too_many, too_many_from_address };
    struct Opened {
        Admission admission;
        uint64_t id = 0;
    };

    explicit ConnectionSlots(const SlotLimits& limits) : limits_(limits) {}

    // A connection from key opens, waiting on its client from now_ms; a
    // connection held to no bound per address (a trusted proxy's) is exempt.
    // drop ends it when room is made; it is called with no lock held and
    // must only post the work to the connection's own executor.
    Opened open(const std::string& key, bool exempt, int64_t now_ms, std::shared_ptr<Progress> progress,
                std::function<void()> drop);
    // The connection waits on its client from now_ms (a request is being
    // read, or an answer is being written), or the server works on its
    // request and it is not dropped for room.
    void waiting(uint64_t id, int64_t now_ms);
    void working(uint64_t id);
    // The body of the connection's request takes bytes of the budget before
    // it is read; false when no room can be made for it.
    bool take_body(uint64_t id, size_t bytes, int64_t now_ms);
    // Its request has been answered.
    void release_body(uint64_t id);
    void close(uint64_t id);

    int count();
    // The budget taken by bodies, those being dropped too.
    size_t body_bytes();

private:
    struct Slot {
        std::string key;
        std::shared_ptr<Progress> progress;
        std::function<void()> drop;
        int64_t waiting_since_ms = -1;  // -1: working
        uint64_t bytes_at_wait = 0;
        size_t body = 0;
        bool dropping = false;
        int* address_count = nullptr;  // its address's entry in per_address_
    };
    // The slot to drop for room, or 0 when none may be: of those waiting on
    // their clients, or of those whose bodies are being read.
    uint64_t victim(int64_t now_ms, bool reading_body) const;
    // Marks it dropped; its drop is called once the lock is let go.
    void drop(uint64_t id, std::vector<std::function<void()>>& drops);

    const SlotLimits limits_;
    std::mutex mutex_;
    std::unordered_map<uint64_t, Slot> slots_;
    std::unordered_map<std::string, int> per_address_;
    uint64_t next_id_ = 1;
    int dropping_ = 0;          // slots being dropped, still open
    size_t body_used_ = 0;      // by every body, those being dropped too
    size_t body_dropping_ = 0;  // by the bodies of slots being dropped
};

}  // namespace board
