// The workers' process: reads jobs from the server, hands each to one of its
// worker processes and sends each verdict back. A worker replays one game
// at a time, each with its own limits: a CPU-time timer set for the game, a
// wall-clock deadline kept here, the ticks counted by the verdict, and the
// memory of the process. A worker that breaks one (it is killed, or runs
// out of memory) or stops a game at a limit is replaced by a fresh one, so
// that a game never replays where another was broken off. Single-threaded,
// so forking is safe here.

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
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
#define TOVLAK_BOARD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVLAK_BOARD_ASAN 1
#endif
#endif

namespace board {

namespace {

constexpr int exit_out_of_memory = 3;
constexpr int exit_unreadable = 4;

int64_t monotonic_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Job {
    uint64_t id;
    std::string payload;
};

void set_limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit r{soft, hard};
    setrlimit(resource, &r);
}

// A worker's game: its verdict, or the exit that says why there is none.
JobReply verify_job(uint64_t job, const std::string& payload, const WorkerLimits& limits) {
    JobReply reply{};
    reply.job = job;
    try {
        ReplayFile replay;
        if (!replay_of_payload(payload, replay)) _exit(exit_unreadable);
        std::string trace;
        std::vector<RestingPlace> rests;
        reply.verdict = verify_replay(replay, VerifyLimits{limits.max_ticks}, &trace, &rests);
        reply.play = play_print(deal_of(replay), rests);
        const std::string digest = sha256(trace);
        std::memcpy(reply.trace_digest, digest.data(), sizeof reply.trace_digest);
        reply.outcome = WorkOutcome::verdict;
    } catch (const std::bad_alloc&) {
        _exit(exit_out_of_memory);
    }
    return reply;
}

// A worker: limits first, then one game after another from its socket
// (descriptor 3), each verdict written back on it.
[[noreturn]] void run_worker(int socket, const WorkerLimits& limits) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Of the descriptors of the workers' process only the standard streams
    // and its own socket, as descriptor 3.
    if (socket != 3) {
        dup2(socket, 3);
        socket = 3;
    }
    syscall(SYS_close_range, 4u, ~0u, 0u);
#ifndef TOVLAK_BOARD_ASAN
    // The address sanitizer reserves terabytes of address space: no bound then.
    const rlim_t memory = static_cast<rlim_t>(limits.memory_mb) << 20;
    set_limit(RLIMIT_AS, memory, memory);
#endif
    set_limit(RLIMIT_FSIZE, 0, 0);
    set_limit(RLIMIT_CORE, 0, 0);
    set_limit(RLIMIT_NPROC, 0, 0);
    // Each game's CPU time: the timer ends the worker with SIGXCPU.
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = SIGXCPU;
    timer_t cpu_timer;
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &expiry, &cpu_timer) != 0) _exit(1);
    signal(SIGXCPU, SIG_DFL);

    std::string payload;
    for (;;) {
        JobHeader header;
        if (!read_all(socket, &header, sizeof header)) _exit(0);
        payload.resize(header.length);
        if (!read_all(socket, payload.data(), payload.size())) _exit(0);
        itimerspec game{};
        game.it_value.tv_sec = limits.cpu_seconds;
        timer_settime(cpu_timer, 0, &game, nullptr);
        const JobReply reply = verify_job(header.job, payload, limits);
        const itimerspec off{};
        timer_settime(cpu_timer, 0, &off, nullptr);
        if (!write_all(socket, &reply, sizeof reply)) _exit(1);
        // A game stopped at its limit may have been stopped anywhere.
        if (reply.verdict.end == GameEnd::over_limit) _exit(0);
        // What the game took goes back, so that the next one finds the
        // worker as it was.
        payload = std::string();
        malloc_trim(0);
    }
}

struct Worker {
    pid_t pid = -1;
    int socket = -1;
    bool busy = false;
    uint64_t job = 0;
    int64_t started_us = 0;
    int64_t deadline_us = 0;
    bool killed = false;
    JobReply reply{};
    size_t got = 0;
};

class WorkersProcess {
public:
    WorkersProcess(int socket, const WorkerLimits& limits) : socket_(socket), limits_(limits) {}

    [[noreturn]] void run() {
        workers_.resize(static_cast<size_t>(limits_.workers));
        for (;;) {
            for (Worker& w : workers_)
                if (w.pid < 0) start(w);
            for (Worker& w : workers_)
                if (w.pid > 0 && !w.busy && !queue_.empty()) hand(w, pop());
            std::vector<pollfd> fds{{socket_, POLLIN, 0}};
            for (const Worker& w : workers_) fds.push_back({w.socket, POLLIN, 0});
            const int64_t now = monotonic_us();
            int timeout = -1;
            for (const Worker& w : workers_)
                if (w.busy && !w.killed) {
                    const int ms = static_cast<int>(std::max<int64_t>((w.deadline_us - now + 999) / 1000, 0));
                    timeout = timeout < 0 ? ms : std::min(timeout, ms);
                }
            // A worker that could not be started is tried again soon.
            for (const Worker& w : workers_)
                if (w.pid < 0) timeout = timeout < 0 ? 100 : std::min(timeout, 100);
            if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) _exit(1);
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_jobs();
            for (size_t i = 0; i < workers_.size(); ++i)
                if (workers_[i].pid > 0 && fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) read_worker(workers_[i]);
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
        const ssize_t n = read(socket_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) quit();
        input_.append(chunk, static_cast<size_t>(n));
        size_t at = 0;
        for (;;) {
            if (input_.size() - at < sizeof(JobHeader)) break;
            JobHeader h;
            std::memcpy(&h, input_.data() + at, sizeof h);
            if (input_.size() - at < sizeof h + h.length) break;
            queue_.push_back({h.job, input_.substr(at + sizeof h, h.length)});
            at += sizeof h + h.length;
        }
        input_.erase(0, at);
    }

    void start(Worker& w) {
        int s[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) != 0) return;
        const pid_t pid = fork();
        if (pid < 0) {
            close(s[0]);
            close(s[1]);
            return;
        }
        if (pid == 0) {
            close(s[0]);
            run_worker(s[1], limits_);
        }
        close(s[1]);
        w = Worker{};
        w.pid = pid;
        w.socket = s[0];
    }

    void hand(Worker& w, Job job) {
        const int64_t now = monotonic_us();
        const JobHeader header{job.id, static_cast<uint32_t>(job.payload.size())};
        w.busy = true;
        w.job = job.id;
        w.started_us = now;
        w.deadline_us = now + int64_t{limits_.wall_seconds} * 1000000;
        w.got = 0;
        // An idle worker reads the whole job at once; one that went away
        // meanwhile is found out by its end of file.
        if (!write_all(w.socket, &header, sizeof header) ||
            !write_all(w.socket, job.payload.data(), job.payload.size()))
            kill(w.pid, SIGKILL);
    }

    void read_worker(Worker& w) {
        if (w.busy) {
            char* into = reinterpret_cast<char*>(&w.reply) + w.got;
            const ssize_t n = read(w.socket, into, sizeof w.reply - w.got);
            if (n < 0 && errno == EINTR) return;
            if (n > 0) {
                w.got += static_cast<size_t>(n);
                if (w.got < sizeof w.reply) return;
                JobReply reply = w.reply;
                reply.job = w.job;
                reply.outcome = WorkOutcome::verdict;
                reply.elapsed_us = monotonic_us() - w.started_us;
                w.busy = false;
                send_reply(reply);
                // It ends after a game stopped at a limit: never handed another.
                if (reply.verdict.end == GameEnd::over_limit) retire(w);
                return;
            }
        } else {
            // An idle worker has nothing to say: it ended (after a game
            // stopped at a limit, or killed).
            char byte;
            const ssize_t n = read(w.socket, &byte, 1);
            if (n < 0 && errno == EINTR) return;
            if (n > 0) kill(w.pid, SIGKILL);
        }
        // The end of the worker: why, for its game if it had one.
        close(w.socket);
        int status = 0;
        if (!w.killed) kill(w.pid, SIGKILL);
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (w.busy) {
            WorkOutcome outcome = WorkOutcome::failed;
            // Killed here at its deadline, or by its CPU timer; killed by
            // anyone else, it failed.
            if (w.killed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) outcome = WorkOutcome::time_limit;
            else if (WIFEXITED(status) && WEXITSTATUS(status) == exit_out_of_memory)
                outcome = WorkOutcome::memory_limit;
            JobReply reply{};
            reply.job = w.job;
            reply.outcome = outcome;
            reply.elapsed_us = monotonic_us() - w.started_us;
            send_reply(reply);
        }
        w = Worker{};
    }

    void retire(Worker& w) {
        close(w.socket);
        kill(w.pid, SIGKILL);
        while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        w = Worker{};
    }

    void kill_late() {
        const int64_t now = monotonic_us();
        for (Worker& w : workers_)
            if (w.busy && !w.killed && now >= w.deadline_us) {
                kill(w.pid, SIGKILL);
                w.killed = true;
            }
    }

    void send_reply(const JobReply& reply) {
        if (!write_all(socket_, &reply, sizeof reply)) quit();
    }

    // The server is gone: so are the workers.
    [[noreturn]] void quit() {
        for (const Worker& w : workers_)
            if (w.pid > 0) kill(w.pid, SIGKILL);
        for (const Worker& w : workers_)
            if (w.pid > 0) waitpid(w.pid, nullptr, 0);
        _exit(0);
    }

    int socket_;
    WorkerLimits limits_;
    std::string input_;
    std::deque<Job> queue_;
    std::vector<Worker> workers_;
};

}  // namespace

void run_workers_process(int socket, const WorkerLimits& limits) {
    // Signals for the whole process group (Ctrl-C in a terminal, a service
    // manager's stop) are the server's to act on: the workers end when the
    // server closes the socket, or with it.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_NAME, "tovlak-verifier");
    // Nothing of the server's but the socket and the standard streams.
    if (socket != 3) {
        dup2(socket, 3);
        socket = 3;
    }
    syscall(SYS_close_range, 4u, ~0u, 0u);
    WorkersProcess(socket, limits).run();
}

}  // namespace board
