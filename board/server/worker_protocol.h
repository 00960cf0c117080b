#pragma once
// What the server and the workers' process say to each other on their
// socket: a job is its number, the recording's length and its text; a reply
// is a fixed record. Both ends are the same program.

#include <cstdint>

#include "board/server/worker_pool.h"

namespace board {

struct JobHeader {
    uint64_t job;
    uint32_t length;
};

struct JobReply {
    uint64_t job;
    WorkOutcome outcome;
    Verdict verdict;
    unsigned char trace_digest[32];
    PlayPrint play;
    int64_t elapsed_us;
};

// The loop of the workers' process; returns when the server closes its end.
[[noreturn]] void run_supervisor(int socket, const WorkerLimits& limits);

}  // namespace board
