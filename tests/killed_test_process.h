#pragma once
// For the tests of what a killed test leaves behind: a copy of the test's
// process (fork) that starts something, says so in one line, and waits to
// be killed; then whether what it started is gone.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace killed_test_process {

// Runs start in a copy of this process, which writes the line it returns
// and then waits; the copy is killed with SIGKILL once the line came. The
// line.
inline std::string start_then_kill(const std::function<std::string()>& start) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t copy = fork();
    if (copy == 0) {
        close(fds[0]);
        const std::string line = start() + "\n";
        (void)!write(fds[1], line.data(), line.size());
        for (;;) pause();
    }
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    kill(copy, SIGKILL);
    waitpid(copy, nullptr, 0);
    return line;
}

// Polls until done() holds, for at most the patience given.
inline bool soon(const std::function<bool()>& done, std::chrono::seconds patience = std::chrono::seconds(30)) {
    for (auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

inline bool gone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace killed_test_process
