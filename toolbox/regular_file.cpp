#include "toolbox/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovlak {

namespace {

// Links followed before a chain counts as a loop, as the kernel does.
constexpr int most_links = 40;

bool read_link(const std::string& path, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

void read_up_to(int fd, size_t limit, FileContents& contents) {
    // One byte more than the limit tells a file that goes on; the buffer
    // grows with what comes, so a small file costs little whatever the limit.
    constexpr size_t chunk = 64 * 1024;
    std::string& bytes = contents.bytes;
    bytes.clear();
    size_t got = 0;
    while (got <= limit) {
        bytes.resize(std::min(limit + 1, got + chunk));
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            contents.error = std::strerror(errno);
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    contents.cut = got > limit;
    bytes.resize(std::min(got, limit));
    if (contents.error.empty()) contents.result = FileRead::read;
}

namespace {

FileContents read_file(const std::string& path, size_t limit, bool regular_only) {
    FileContents contents;
    if (path.empty()) {
        contents.error = "no file name";
        return contents;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever; a file
    // named on the command line may be a pipe that is meant to be waited for.
    const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        if (errno == ENOENT) contents.result = FileRead::missing;
        contents.error = std::strerror(errno);
        return contents;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) contents.error = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) contents.error = regular_only ? "not a regular file" : std::strerror(EISDIR);
    else if (regular_only && !S_ISREG(st.st_mode)) contents.error = "not a regular file";
    else read_up_to(fd, limit, contents);
    ::close(fd);
    if (contents.result != FileRead::read) contents.bytes.clear();
    return contents;
}

}  // namespace

FileContents read_regular_file(const std::string& path, size_t limit) { return read_file(path, limit, true); }

FileContents read_input_file(const std::string& path, size_t limit) { return read_file(path, limit, false); }

std::string save_target(const std::string& path, std::string& error) {
    std::string at = path;
    for (int links = 0; links <= most_links; ++links) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string target;
        if (!read_link(at, target)) {
            error = std::strerror(errno);
            return "";
        }
        if (target.empty() || target.front() != '/') {
            const std::string folder = folder_of(at);
            target = (folder == "/" ? "" : folder) + "/" + target;
        }
        at = target;
    }
    error = std::strerror(ELOOP);
    return "";
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace tovlak
