/*
 * Reads a file into memory up to a limit, and finds the path a save has to replace.
 * read_regular_file opens first and checks the type on the open descriptor, so the file checked is
 * the file read. save_target follows symlinks one at a time, with read_link for the target and
 * folder_of for resolving relative ones.
 */
#include "host/regular_file.h"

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

// readlink cuts a long target without notice, so a full buffer may mean more: a 256-byte target is
// read again with 512. On failure errno is left for the caller.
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

FileContents read_regular_file(const std::string& path, size_t limit) {
    FileContents contents;
    if (path.empty()) {
        contents.error = "no file name";
        return contents;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) contents.result = FileRead::missing;
        contents.error = std::strerror(errno);
        return contents;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        contents.error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        contents.error = "not a regular file";
    } else {
        // A file longer than the limit is cut there and still counts as read.
        contents.bytes.resize(limit);
        size_t got = 0;
        while (got < limit) {
            ssize_t n = ::read(fd, contents.bytes.data() + got, limit - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                contents.error = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        contents.bytes.resize(got);
        if (contents.error.empty()) contents.result = FileRead::read;
    }
    ::close(fd);
    // An error midway drops the bytes already read.
    if (contents.result != FileRead::read) contents.bytes.clear();
    return contents;
}

std::string save_target(const std::string& path, std::string& error) {
    std::string at = path;
    // A chain of 40 links still resolves, its end being seen in the last round; a 41st link gives
    // ELOOP.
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
            // A link /a/b to c/d gives /a/c/d; the root folder is left out so that /x to y gives
            // /y, not //y.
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
