/*
 * Loads the server's secret from its file, first making the file when the path doesn't exist.
 * Creation and reading are separate steps: after create_secret the path is opened again, so
 * whichever server's file won the name is the one read and checked. Failures are thrown through
 * fail(), which names the path.
 */
#include "board/server/secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "board/server/crypto.h"

namespace board {

namespace {
constexpr size_t secret_bytes = 32;

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw std::runtime_error("secret file " + path + ": " + why);
}

std::string read_secret(const std::string& path, int fd) {
    // The checks are made on the open descriptor, so they hold for the very file that is read
    // below.
    struct stat st {};
    if (fstat(fd, &st) != 0) fail(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) fail(path, "not a regular file");
    if (st.st_uid != geteuid()) fail(path, "owned by another user");
    if (st.st_mode & 077) fail(path, "other users may read it (chmod 600 it)");
    // Room for 64 digits, a newline and one byte more: a longer file leaves a length other than 64
    // and is refused.
    char text[2 * secret_bytes + 2];
    ssize_t n = read(fd, text, sizeof text);
    if (n < 0) fail(path, std::strerror(errno));
    size_t length = static_cast<size_t>(n);
    if (length > 0 && text[length - 1] == '\n') --length;
    auto secret = length == 2 * secret_bytes ? from_hex(std::string_view(text, length)) : std::nullopt;
    if (!secret) fail(path, "does not hold a secret of this server's (64 hexadecimal digits)");
    return *secret;
}

// Written in full under a temporary name, then linked in: a second server
// starting at the same moment reads the first one's secret instead.
void create_secret(const std::string& path) {
    const std::string tmp = path + ".new." + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail(path, std::string("cannot create: ") + std::strerror(errno));
    const std::string text = hex(random_bytes(secret_bytes)) + "\n";
    // Synced before it is linked, so that the final name can't lead to an unfinished secret after
    // a crash.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!written) {
        unlink(tmp.c_str());
        fail(path, "cannot write");
    }
    // link() fails with EEXIST where rename() would replace the other server's secret; that
    // failure is accepted.
    const int linked = link(tmp.c_str(), path.c_str());
    const int link_error = errno;
    unlink(tmp.c_str());
    if (linked != 0 && link_error != EEXIST) fail(path, std::string("cannot create: ") + std::strerror(link_error));
    const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        // Makes the new name itself last through a crash; a failure here is ignored.
        fsync(dir);
        close(dir);
    }
}
}  // namespace

std::string load_or_create_secret(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        create_secret(path);
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) fail(path, std::strerror(errno));
    try {
        std::string secret = read_secret(path, fd);
        close(fd);
        return secret;
    } catch (...) {
        close(fd);
        throw;
    }
}

}  // namespace board
