#pragma once
// The tests' file helpers, for every test of the suite: scratch folders that
// clean up after themselves, whole files in and out, the repository's test
// data, and commands run for their status and output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace test_files {

namespace fs = std::filesystem;

// Whether a missing tool fails the test instead of skipping it: so in
// `make test` (TOVLAK_REQUIRE_TOOLS=1), where the set-up installs every
// tool; elsewhere (ctest alone, a package build) such a test is skipped.
inline bool tools_required() {
    const char* v = std::getenv("TOVLAK_REQUIRE_TOOLS");
    return v && std::string(v) == "1";
}

// Ends the test for a missing tool, saying which: failed or skipped, as
// tools_required() says. GTEST_SKIP's line is what CTest reads as skipped.
#define TOVLAK_MISSING_TOOL(what)                                                                   \
    do {                                                                                            \
        if (test_files::tools_required()) GTEST_FAIL() << what << " (every tool is required here)"; \
        GTEST_SKIP() << what;                                                                       \
    } while (0)

// A fresh, empty folder under the temporary folder, named after `what`;
// removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& what = "test") {
        std::string pattern = (fs::temp_directory_path() / ("tovlak-" + what + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) path_ = pattern;
        else ADD_FAILURE() << "cannot make a scratch folder from " << pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    // Empties the folder, keeping it.
    void clear() const {
        for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
    }

private:
    fs::path path_;
};

// The whole file, byte for byte; empty when it cannot be read.
inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    try {
        return std::string(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
        // A read that fails midway: a file of /proc whose process ended.
        return {};
    }
}

inline std::vector<uint8_t> read_bytes(const fs::path& path) {
    const std::string text = read_file(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Replaces the file's contents (a new file gets the usual permissions); an
// executable one may then be run by its owner.
inline void write_file(const fs::path& path, const std::string& bytes, bool executable = false) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

inline void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

#ifdef TOVLAK_SOURCE_DIR
// A file of the repository, such as "tests/fixtures/dos_scores.scr".
inline fs::path source_path(const std::string& relative) { return fs::path(TOVLAK_SOURCE_DIR) / relative; }
#endif

// A path quoted for the shell.
inline std::string quoted(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

struct CommandResult {
    int status;           // the exit status, 128 + the signal that ended it, -1 if it never ran
    std::string output;   // what it wrote to standard output
};

// Runs a command line through the shell to its end (append 2>&1 to take its
// errors into the output too).
inline CommandResult run_command(const std::string& command) {
    CommandResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = pclose(pipe);
    if (status == -1) return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return result;
}

inline std::string output_of(const std::string& command) { return run_command(command).output; }

// A child process started by start_quietly, with a pidfd to poll for its end.
struct Child {
    pid_t pid = -1;
    int pidfd = -1;
};

// Runs the program args[0] with its arguments, standard output and error
// to /dev/null.
inline Child start_quietly(std::vector<std::string> args) {
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    c.pidfd = static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0));
    return c;
}

}  // namespace test_files
