// The workers' process: reads jobs from the server, forks one child for each
// recording (a fresh copy of the core's global state, its own limits) and
// sends each verdict back. Single-threaded, so forking is safe here.

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "board/server/crypto.h"
#include "board/server/worker_protocol.h"
#include "program/replay_file.h"

#if defined(__SANITIZE_ADDRESS__)
// Turns off the address-space limit in run_child. GCC announces the sanitizer with a macro, Clang
// through __has_feature, so both are asked.
#define TOVLAK_BOARD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVLAK_BOARD_ASAN 1
#endif
#endif

namespace board {

namespace {

constexpr int exit_out_of_memory = 3;
// read_child has no case of its own for this code, so an unreadable recording is reported as
// failed.
constexpr int exit_unreadable = 4;

// A steady clock, so that setting the system's time moves no deadline and no elapsed time.
int64_t monotonic_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Job {
    uint64_t id;
    std::string recording;
};

// One forked child, from start() until read_child() has reaped it. Its reply arrives as raw bytes,
// perhaps in several reads, and got counts those already in place.
struct Running {
    uint64_t job;
    pid_t pid;
    int pipe;
    int64_t started_us;
    int64_t deadline_us;
    // Set by kill_late: the child is not signalled again, no longer shortens the poll timeout, and
    // counts as time_limit unless its whole reply came through and it exited with 0.
    bool killed = false;
    bool replied = false;
    JobReply reply{};
    size_t got = 0;
};

void set_limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit r{soft, hard};
    setrlimit(resource, &r);
}

// The child: limits first, then the replay; its verdict goes to out.
[[noreturn]] void run_child(const Job& job, int out, const WorkerLimits& limits) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Of the supervisor's descriptors only the standard streams and its
    // own pipe, as descriptor 3.
    if (out != 3) {
        // run_supervisor put the server's socket at 3, so this also drops the child's copy of it.
        // The pipe's old number goes with the close_range below.
        dup2(out, 3);
        out = 3;
    }
    syscall(SYS_close_range, 4u, ~0u, 0u);
    const rlim_t cpu = static_cast<rlim_t>(limits.cpu_seconds);
    // The soft limit raises SIGXCPU and the hard one SIGKILL a second later: with cpu_seconds 10,
    // at 10 and 11 seconds. read_child takes either signal for time_limit.
    set_limit(RLIMIT_CPU, cpu, cpu + 1);
#ifndef TOVLAK_BOARD_ASAN
    // The address sanitizer reserves terabytes of address space: no bound then.
    const rlim_t memory = static_cast<rlim_t>(limits.memory_mb) << 20;
    // Megabytes to bytes: 256 becomes 268435456. An allocation past the limit throws bad_alloc,
    // which ends below as exit_out_of_memory.
    set_limit(RLIMIT_AS, memory, memory);
#endif
    // No file may grow, but writes to a pipe are not bound by this limit, so the reply still gets
    // out.
    set_limit(RLIMIT_FSIZE, 0, 0);
    set_limit(RLIMIT_CORE, 0, 0);
    set_limit(RLIMIT_NPROC, 0, 0);

    JobReply reply{};
    reply.job = job.id;
    try {
        ReplayFile replay;
        std::string error;
        // _exit, not exit: the handlers and stdio buffers copied from the parent must not run or
        // be flushed a second time here.
        if (!parse_replay(job.recording, replay, error)) _exit(exit_unreadable);
        std::string trace;
        std::vector<RestingPlace> rests;
        reply.verdict = verify_replay(replay, VerifyLimits{limits.max_ticks}, &trace, &rests);
        reply.play = play_print(deal_of(replay), rests);
        // The trace itself stays in the child; only its digest travels, which keeps the reply at a
        // fixed size.
        const std::string digest = sha256(trace);
        std::memcpy(reply.trace_digest, digest.data(), sizeof reply.trace_digest);
        reply.outcome = WorkOutcome::verdict;
    } catch (const std::bad_alloc&) {
        _exit(exit_out_of_memory);
    }
    const char* p = reinterpret_cast<const char*>(&reply);
    size_t left = sizeof reply;
    while (left > 0) {
        const ssize_t n = write(out, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(1);
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Reached only once every byte is written. The parent wants both the full reply and this 0
    // before it believes the verdict.
    _exit(0);
}

class Supervisor {
public:
    Supervisor(int socket, const WorkerLimits& limits) : socket_(socket), limits_(limits) {}

    [[noreturn]] void run() {
        for (;;) {
            while (running_.size() < static_cast<size_t>(limits_.workers) && !queue_.empty()) start(pop());
            // Rebuilt on every pass: entry 0 is the server's socket and entry i + 1 belongs to
            // running_[i].
            std::vector<pollfd> fds{{socket_, POLLIN, 0}};
            for (const Running& r : running_) fds.push_back({r.pipe, POLLIN, 0});
            const int64_t now = monotonic_us();
            // With no deadline pending, poll waits until a descriptor has something.
            int timeout = -1;
            for (const Running& r : running_)
                if (!r.killed) {
                    // Rounded up: 1500 us left gives 2 ms. Rounded down, poll would wake before
                    // the deadline and spin until it passed.
                    const int64_t ms = (r.deadline_us - now + 999) / 1000;
                    timeout = timeout < 0 ? static_cast<int>(std::max<int64_t>(ms, 0))
                                          : std::min(timeout, static_cast<int>(std::max<int64_t>(ms, 0)));
                }
            if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) _exit(1);
            // This may lengthen queue_ but leaves running_ alone, so the indices into fds still
            // hold for the loop below.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_jobs();
            // Children in reverse, so that finishing one keeps the others' places.
            for (size_t i = running_.size(); i-- > 0;)
                if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) read_child(i);
            kill_late();
        }
    }

private:
    Job pop() {
        Job j = std::move(queue_.front());
        queue_.pop_front();
        return j;
    }

    void read_jobs() {
        char chunk[65536];
        // One read for each wake-up, so the loop doesn't block here. It may bring part of a job or
        // several.
        const ssize_t n = read(socket_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) quit();
        input_.append(chunk, static_cast<size_t>(n));
        for (;;) {
            if (input_.size() < sizeof(JobHeader)) return;
            JobHeader h;
            std::memcpy(&h, input_.data(), sizeof h);
            // A job is cut out only when its header and all of its length bytes are here; until
            // then they wait in input_ for the next read.
            if (input_.size() < sizeof h + h.length) return;
            queue_.push_back({h.job, input_.substr(sizeof h, h.length)});
            input_.erase(0, sizeof h + h.length);
        }
    }

    void start(Job job) {
        int p[2];
        // Taken before the pipe and the fork, so the deadline and the elapsed time include the
        // cost of starting.
        const int64_t now = monotonic_us();
        if (pipe2(p, O_CLOEXEC) != 0) return reply_now(job.id, WorkOutcome::failed, now);
        const pid_t pid = fork();
        if (pid < 0) {
            close(p[0]);
            close(p[1]);
            return reply_now(job.id, WorkOutcome::failed, now);
        }
        if (pid == 0) {
            close(p[0]);
            run_child(job, p[1], limits_);
        }
        // While the parent held this end open, a child that died without replying would never show
        // as end of file.
        close(p[1]);
        // wall_seconds is widened before the multiplication, so the microseconds don't overflow an
        // int.
        running_.push_back({job.id, pid, p[0], now, now + int64_t{limits_.wall_seconds} * 1000000});
    }

    void read_child(size_t i) {
        Running& r = running_[i];
        char* into = reinterpret_cast<char*>(&r.reply) + r.got;
        const ssize_t n = read(r.pipe, into, sizeof r.reply - r.got);
        if (n < 0 && errno == EINTR) return;
        if (n > 0) {
            r.got += static_cast<size_t>(n);
            if (r.got < sizeof r.reply) return;
        }
        // The whole reply, or the end of the pipe: the child is done.
        close(r.pipe);
        int status = 0;
        // Collects the exit status and leaves no zombie; a signal only restarts the wait.
        while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
        }
        WorkOutcome outcome = WorkOutcome::failed;
        // Tested first, so a child that finished just as its deadline passed still delivers its
        // verdict.
        if (r.got == sizeof r.reply && WIFEXITED(status) && WEXITSTATUS(status) == 0) outcome = WorkOutcome::verdict;
        else if (r.killed || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)))
            outcome = WorkOutcome::time_limit;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == exit_out_of_memory)
            outcome = WorkOutcome::memory_limit;
        // Without a verdict, whatever bytes did arrive are dropped and the reply starts from
        // zeros.
        JobReply reply = outcome == WorkOutcome::verdict ? r.reply : JobReply{};
        reply.job = r.job;
        reply.outcome = outcome;
        reply.elapsed_us = monotonic_us() - r.started_us;
        send_reply(reply);
        // Moves the later children down one place and ends the use of r, which is why run() walks
        // from the back.
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Only signals and marks. The dead child's pipe then reaches its end, and read_child reaps it
    // and reports.
    void kill_late() {
        const int64_t now = monotonic_us();
        for (Running& r : running_)
            if (!r.killed && now >= r.deadline_us) {
                kill(r.pid, SIGKILL);
                r.killed = true;
            }
    }

    void reply_now(uint64_t job, WorkOutcome outcome, int64_t started) {
        JobReply reply{};
        reply.job = job;
        reply.outcome = outcome;
        reply.elapsed_us = monotonic_us() - started;
        send_reply(reply);
    }

    void send_reply(const JobReply& reply) {
        const char* p = reinterpret_cast<const char*>(&reply);
        size_t left = sizeof reply;
        while (left > 0) {
            // MSG_NOSIGNAL turns a closed socket into an error return, which leads to quit().
            const ssize_t n = send(socket_, p, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) quit();
            p += n;
            left -= static_cast<size_t>(n);
        }
    }

    // The server is gone: so are the replays.
    [[noreturn]] void quit() {
        // All are signalled before any is waited for, so they end side by side.
        for (const Running& r : running_) kill(r.pid, SIGKILL);
        for (const Running& r : running_) waitpid(r.pid, nullptr, 0);
        _exit(0);
    }

    int socket_;
    WorkerLimits limits_;
    std::string input_;
    std::deque<Job> queue_;
    // Its order must match fds from poll until the children have been read.
    std::vector<Running> running_;
};

}  // namespace

void run_supervisor(int socket, const WorkerLimits& limits) {
    // Signals for the whole process group (Ctrl-C in a terminal, a service
    // manager's stop) are the server's to act on: the workers end when the
    // server closes the socket, or with it.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    // Children inherit this across fork, so a write to a pipe nobody reads fails in run_child
    // instead of raising a signal.
    signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_NAME, "tovlak-verifier");
    // Nothing of the server's but the socket and the standard streams.
    if (socket != 3) {
        dup2(socket, 3);
        socket = 3;
    }
    syscall(SYS_close_range, 4u, ~0u, 0u);
    // run() never returns; the process ends through _exit.
    Supervisor(socket, limits).run();
}

}  // namespace board
