/*
 * Hands parsed recordings to a forked process over one socket and brings the verdicts back to
 * callbacks. submit gives a job its number, files the callback under it in pending_ and writes
 * header and payload; one reader thread finds the callback again by the number in the reply, so
 * replies may come in any order. When the socket ends, that thread answers whatever is still
 * pending with a default result. mutex_ guards the pending table, while write_mutex_ keeps the
 * bytes of two jobs from mixing.
 */
#include "board/server/verifying_workers.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "board/server/worker_protocol.h"

namespace board {

VerifyingWorkers::VerifyingWorkers(const WorkerLimits& limits) : limits_(limits) {
    limits_.workers = std::max(1, limits_.workers);
    limits_.queue = std::max(0, limits_.queue);
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error(std::string("cannot make the workers' socket: ") + std::strerror(errno));
    const pid_t parent = getpid();
    workers_process_ = fork();
    if (workers_process_ < 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error(std::string("cannot start the verifying workers: ") + std::strerror(errno));
    }
    if (workers_process_ == 0) {
        close(fds[0]);
        // The workers go when the server goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect sends no signal any more; a changed parent
        // id is the only sign of it.
        if (getppid() != parent) _exit(0);
        run_workers_process(fds[1], limits_);
    }
    // With this copy closed, the end of the workers' process reaches read_results as an end of
    // file.
    close(fds[1]);
    socket_ = fds[0];
    reader_ = std::thread([this] { read_results(); });
}

VerifyingWorkers::~VerifyingWorkers() {
    // Set before the shutdown, so that the reader does not take this ending for a loss and call
    // lost_.
    stopping_ = true;
    shutdown(socket_, SHUT_RDWR);
    // The descriptor is closed only after the join, or its number could be reused while the reader
    // still reads from it.
    if (reader_.joinable()) reader_.join();
    close(socket_);
    int status = 0;
    while (waitpid(workers_process_, &status, 0) < 0 && errno == EINTR) {
    }
}

bool VerifyingWorkers::submit(const ReplayFile& replay, std::function<void(WorkResult)> done) {
    const std::string recording = job_payload(replay);
    JobHeader header{0, static_cast<uint32_t>(recording.size())};
    {
        std::lock_guard lock(mutex_);
        if (!alive_ || pending_.size() >= static_cast<size_t>(limits_.workers + limits_.queue)) return false;
        // Filed before anything is written, since the reply may arrive before write_all has even
        // returned.
        header.job = next_job_++;
        pending_.emplace(header.job, std::move(done));
    }
    // Written under a lock of its own: the reader of the verdicts never
    // waits for a writer, so the workers' process is never left blocked on
    // a verdict while the server waits for it to read a job.
    bool written;
    {
        std::lock_guard lock(write_mutex_);
        written = write_all(socket_, &header, sizeof header) && write_all(socket_, recording.data(), recording.size());
    }
    if (!written) {
        std::lock_guard lock(mutex_);
        // Unless the reader, finding the workers gone, has answered it.
        return pending_.erase(header.job) == 0;
    }
    return true;
}

int VerifyingWorkers::retry_after_seconds() const {
    const int64_t waiting = limits_.queue + 1;
    // With a queue of 8, 4 workers and a mean of 2000000 us this is 9 * 2000000 / 4 = 4500000 us,
    // rounded up to 5 seconds.
    const int64_t us = waiting * mean_job_us_.load() / limits_.workers;
    return static_cast<int>(std::clamp<int64_t>((us + 999999) / 1000000, 1, 60));
}

void VerifyingWorkers::read_results() {
    JobReply reply{};
    while (read_all(socket_, &reply, sizeof reply)) {
        // A running mean in which a new job weighs one sixteenth: from 20000, a job of 180000 us
        // moves it to 30000.
        mean_job_us_ = (mean_job_us_.load() * 15 + reply.elapsed_us) / 16;
        std::function<void(WorkResult)> done;
        {
            std::lock_guard lock(mutex_);
            auto it = pending_.find(reply.job);
            if (it == pending_.end()) continue;
            done = std::move(it->second);
            pending_.erase(it);
        }
        done(WorkResult{reply.outcome, reply.verdict,
                        std::string(reinterpret_cast<const char*>(reply.trace_digest), sizeof reply.trace_digest),
                        reply.play});
    }
    std::map<uint64_t, std::function<void(WorkResult)>> orphans;
    {
        std::lock_guard lock(mutex_);
        alive_ = false;
        // Swapped out under the same lock that clears alive_, so no submit can file a callback
        // that nobody would answer.
        orphans.swap(pending_);
    }
    for (auto& [job, done] : orphans) done(WorkResult{});
    if (lost_ && !stopping_) lost_();
}

}  // namespace board
