#pragma once
// What the server and the workers' process say to each other on their
// socket: a job is its number, the payload's length and the payload, the
// recording the server has parsed in its binary form; a reply is a fixed
// record. Both ends are the same program. The workers' process passes each
// job on to a worker of its own the same way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/server/verifying_workers.h"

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

// A parsed recording as a job's payload, and back: its fields and its keys
// as they lie in memory, so that the worker reads it without parsing.
std::string job_payload(const ReplayFile& replay);
// False when the payload is not one job_payload wrote.
bool replay_of_payload(std::string_view payload, ReplayFile& replay);

// The whole of size bytes written to, or read from, a socket of the
// protocol, through interruptions; false at its end or on an error.
bool write_all(int fd, const void* data, size_t size);
bool read_all(int fd, void* data, size_t size);

// The loop of the workers' process; returns when the server closes its end.
[[noreturn]] void run_workers_process(int socket, const WorkerLimits& limits);

}  // namespace board
