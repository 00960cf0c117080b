#pragma once
// The verifying workers: a process of their own, forked before the server
// starts any thread, keeps `workers` worker processes, each replaying one
// recording at a time with limits on CPU time and memory for each game; it
// kills a worker at a game's wall-clock deadline, and a worker that breaks
// a limit (or stops a game at its ticks) is replaced by a fresh one. The
// server hands it games and gets verdicts back on a socket; when every
// worker is busy and the queue is full they say so at once (the caller
// answers 503), they never make a request wait without bound.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

#include "board/server/limits.h"
#include "board/verify.h"

namespace board {

struct WorkerLimits {
    int workers = 1;             // replays at once
    int queue = default_queue_per_worker;  // games waiting for a worker beyond those
    uint64_t max_ticks = VerifyLimits{}.max_ticks;
    int cpu_seconds = default_worker_cpu_seconds;    // a replay's CPU time
    int64_t memory_mb = default_worker_memory_mb;    // a replay's address space
    int wall_seconds = default_worker_wall_seconds;  // a replay's time on the clock
};

enum class WorkOutcome : uint8_t {
    verdict,       // the replay ran to its end
    time_limit,    // killed: CPU time or the wall-clock deadline
    memory_limit,  // ran out of its memory
    failed,        // the replay could not run (a malformed recording, a crash)
};

struct WorkResult {
    WorkOutcome outcome = WorkOutcome::failed;
    Verdict verdict;
    std::string trace_digest;  // SHA-256 of the replay's trace, 32 raw bytes
    PlayPrint play;            // where its pieces came to rest
};

class VerifyingWorkers {
public:
    // Forks the workers' process; call it while the process has one thread.
    // Throws std::runtime_error when it cannot.
    explicit VerifyingWorkers(const WorkerLimits& limits);
    ~VerifyingWorkers();
    VerifyingWorkers(const VerifyingWorkers&) = delete;
    VerifyingWorkers& operator=(const VerifyingWorkers&) = delete;

    // Queues a parsed recording; done is called once, on the thread that
    // reads the verdicts, with the result. False, and done never called, when every
    // worker is busy and the queue is full (or the workers are gone).
    bool submit(const ReplayFile& recording, std::function<void(WorkResult)> done);
    // A fair wait before trying again when submit refused, in seconds.
    int retry_after_seconds() const;
    // Called once, on that thread, if the workers' process ends.
    void on_lost(std::function<void()> lost) { lost_ = std::move(lost); }
    const WorkerLimits& limits() const { return limits_; }
    // False once the workers' process has ended.
    bool alive() const { return alive_; }

private:
    void read_results();

    WorkerLimits limits_;
    pid_t workers_process_ = -1;
    int socket_ = -1;
    std::thread reader_;
    std::mutex mutex_;        // the pending calls
    std::mutex write_mutex_;  // the socket's writing end
    std::map<uint64_t, std::function<void(WorkResult)>> pending_;
    uint64_t next_job_ = 1;
    std::atomic<bool> alive_{true};
    std::atomic<bool> stopping_{false};
    std::atomic<int64_t> mean_job_us_{20000};
    std::function<void()> lost_;
};

}  // namespace board
