/*
 * Reads the player's key from its file and makes one when the file is missing. load_player_key
 * drives the rest: a missing file sends it to create_key, which draws random digits, writes them
 * to a temporary file and links that under the final name, and the next pass reads the file back.
 * The key handed out is therefore what the file holds, not what this process drew, which is what
 * lets two processes starting together agree.
 */
#include "program/board_client/player_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board_protocol/bounds.h"
#include "toolbox/regular_file.h"

namespace tovlak::board_client {

namespace {

constexpr size_t key_digits = board_protocol::made_player_key_digits;

bool is_key(const std::string& text) {
    if (text.size() != key_digits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool random_key(std::string& key) {
    unsigned char bytes[key_digits / 2];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on until the buffer is full.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    static const char hex[] = "0123456789abcdef";
    key.clear();
    for (unsigned char b : bytes) {
        // The high half comes first: byte 0xa7 becomes a, then 7.
        key += hex[b >> 4];
        key += hex[b & 15];
    }
    return true;
}

// Writes the key into a new file of mode 0600 and links it in under its
// name; a copy that linked first wins, and its key is the one read back.
bool create_key(const std::string& path, std::string& error) {
    std::string key;
    if (!random_key(key)) {
        error = "no random numbers for a player key";
        return false;
    }
    // The process id keeps two running copies off each other's temporary file; the unlink clears
    // one left by an earlier process, which O_EXCL would refuse.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".new";
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const std::string line = key + "\n";
    // The bytes are flushed before the link, so the final name is not given to a half-written key;
    // a short write counts as failure.
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
    // Saved now because the unlink below may change errno.
    const int link_error = errno;
    ::unlink(temporary.c_str());
    if (!linked && link_error != EEXIST) {
        error = "cannot create " + path + ": " + std::strerror(link_error);
        return false;
    }
    return true;
}

}  // namespace

bool load_player_key(const std::string& folder, std::string& key, std::string& error) {
    if (folder.empty()) {
        error = "no data folder to keep a player key in (HOME is not set)";
        return false;
    }
    const std::string path = folder + "board-player-key";
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileContents file = read_regular_file(path, key_digits + 2);
        if (file.result == FileRead::missing) {
            if (!create_key(path, error)) return false;
            continue;
        }
        if (file.result == FileRead::failed) {
            error = "cannot read " + path + ": " + file.error;
            return false;
        }
        std::string text = file.bytes;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!is_key(text)) {
            error = path + " holds no player key";
            return false;
        }
        key = text;
        return true;
    }
    // Reached when the file was missing on the second pass too, although both create_key calls
    // reported success.
    error = "cannot create " + path;
    return false;
}

}  // namespace tovlak::board_client
