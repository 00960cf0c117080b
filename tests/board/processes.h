#pragma once
// The processes of this machine as /proc lists them, for the tests that
// find, stop or kill the board's verifying workers. Processes come and go
// while they are read: one that is gone has no parent.

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "test_files.h"

namespace board_test {

inline std::set<pid_t> processes() {
    std::set<pid_t> pids;
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr)
        if (const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name)); pid > 0) pids.insert(pid);
    if (proc) closedir(proc);
    return pids;
}

// The parent of a process; 0 when there is no such process.
inline pid_t parent_of(pid_t pid) {
    const std::string stat = test_files::read_file("/proc/" + std::to_string(pid) + "/stat");
    // "pid (comm) state ppid ...": the name in brackets may hold blanks.
    const size_t close = stat.rfind(')');
    int ppid = 0;
    char state = 0;
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return 0;
    return ppid;
}

inline std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    for (const pid_t pid : processes())
        if (parent_of(pid) == parent) children.push_back(pid);
    return children;
}

// The bytes waiting unread on another process's socket (a copy of its
// descriptor taken by pidfd_getfd): -1 when it cannot be looked at.
inline int unread_bytes(pid_t pid, int fd) {
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) return -1;
    const int copy = static_cast<int>(syscall(SYS_pidfd_getfd, process, fd, 0));
    close(process);
    if (copy < 0) return -1;
    int unread = -1;
    if (ioctl(copy, FIONREAD, &unread) != 0) unread = -1;
    close(copy);
    return unread;
}

}  // namespace board_test
