#pragma once
// What a test starts ends with the test, even when the test is killed (a
// SIGKILL at CTest's timeout): a child started through start_child() gets
// SIGKILL when the test's process ends, and what leaves the test's process
// tree on purpose (a server that runs as a daemon) is given a Watchdog,
// which runs the command that ends it once the test's process is gone.

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace watchdog {

// In a child just forked: SIGKILL once the process that forked it ends
// (and at once when it is gone already). Async-signal-safe.
inline void end_with_parent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
}

// Forks and execs argv (made before the fork) with envp, standard input and
// output on /dev/null, err_fd (when given) as standard error and keep_fd
// (when given) as descriptor 3; the child is killed when this process
// ends. -1 when it cannot start.
inline pid_t start_child(const std::vector<std::string>& args, const std::vector<std::string>& env, int keep_fd = -1,
                         int err_fd = -1) {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        end_with_parent(parent);
        if (keep_fd >= 0) dup2(keep_fd, 3);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(err_fd >= 0 ? err_fd : devnull, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(devnull);
    return pid;
}

// Runs a shell command once the process that made it has ended, unless the
// test disarmed it first (having ended what it started itself). The
// watchdog leaves the test's process tree at once, so that what kills the
// test's tree leaves it running, and holds none of the test's descriptors
// but its end of a pipe, whose other end only this process holds.
class Watchdog {
public:
    explicit Watchdog(const std::string& command) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string shell = "/bin/sh";
        const pid_t first = fork();
        if (first == 0) {
            if (fork() != 0) _exit(0);
            setsid();
            const int keep = fds[0];
            for (int fd = 0; fd < 1024; ++fd)
                if (fd != keep) close(fd);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            char byte = 0;
            ssize_t n;
            while ((n = read(keep, &byte, 1)) < 0 && errno == EINTR) {
            }
            if (n == 1) _exit(0);  // disarmed
            execl(shell.c_str(), "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        if (first > 0) waitpid(first, nullptr, 0);
        write_end_ = fds[1];
    }
    ~Watchdog() { disarm(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // What the watchdog would end has been ended: it leaves doing nothing.
    void disarm() {
        if (write_end_ < 0) return;
        const char byte = 'x';
        (void)!write(write_end_, &byte, 1);
        close(write_end_);
        write_end_ = -1;
    }

private:
    int write_end_ = -1;
};

}  // namespace watchdog
