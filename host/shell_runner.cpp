#include "host/shell_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace tovlak {

namespace {

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Forks and execs argv[0] as a path (no search). The parent learns whether
// the exec worked through a close-on-exec pipe: it reads nothing when the
// exec succeeded, the errno when it failed.
bool spawn_and_wait(const std::vector<std::string>& args, bool stdin_null) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;

    struct sigaction ignore {}, old_int {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);

    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        if (stdin_null) {
            int fd = open("/dev/null", O_RDONLY);
            if (fd >= 0) {
                dup2(fd, STDIN_FILENO);
                if (fd != STDIN_FILENO) close(fd);
            }
        }
        execve(argv[0], argv.data(), environ);
        int e = errno;
        ssize_t ignored = write(report[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    bool started = false;
    if (pid > 0) {
        int e = 0;
        ssize_t n;
        do n = read(report[0], &e, sizeof e);
        while (n < 0 && errno == EINTR);
        started = (n == 0);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(report[0]);
    sigaction(SIGINT, &old_int, nullptr);
    return started;
}

}  // namespace

std::string find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        // Only absolute directories: an empty entry or "." would mean the
        // current directory.
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + name;
            if (is_executable_file(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string find_command_shell(const std::string& configured) {
    // A name with a slash is a path, used as given; a bare name is a
    // command, found like any other through PATH.
    if (!configured.empty()) return configured.find('/') != std::string::npos ? configured : find_in_path(configured);
    const char* shell = std::getenv("SHELL");
    if (shell && shell[0] == '/' && is_executable_file(shell)) return shell;
    return find_in_path("sh");
}

bool run_and_wait(const std::string& program, bool stdin_null) {
    if (program.empty()) return false;
    return spawn_and_wait({program}, stdin_null);
}

std::vector<std::string> plan_command_shell(const std::string& configured, std::string& why) {
    std::string shell = find_command_shell(configured);
    if (shell.empty()) {
        why = configured.empty() ? "no shell: $SHELL is not set to a program and sh is not on PATH"
                                 : "no shell '" + configured + "' on PATH";
        return {};
    }
    if (isatty(STDIN_FILENO)) return {shell};
    std::string terminal = find_in_path("x-terminal-emulator");
    if (terminal.empty()) {
        why = "no terminal for the shell: standard input is not one and x-terminal-emulator is not on PATH";
        return {};
    }
    return {terminal, "-e", shell};
}

bool run_planned_shell(const std::vector<std::string>& command) {
    if (command.empty()) return false;
    // In the game's own terminal the shell reads the terminal.
    return spawn_and_wait(command, false);
}

}  // namespace tovlak
