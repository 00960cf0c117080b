/*
 * Packs a parsed recording into one block of bytes and unpacks it again, and moves such blocks
 * whole over a stream socket. The block is a fixed head followed by the keys as they lie in
 * memory; the head's key count must agree with the block's length, or unpacking refuses it before
 * touching the recording.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board/server/worker_protocol.h"

namespace board {

namespace {
struct PayloadHead {
    int64_t calendar;
    int32_t high_score;
    uint8_t demo;
    char adapter[3];  // vga, ega or cga, without an end
    uint64_t keys;
};
}  // namespace

std::string job_payload(const ReplayFile& replay) {
    PayloadHead head{};
    head.calendar = replay.calendar;
    head.high_score = replay.high_score;
    head.demo = replay.demo;
    // A shorter name leaves zeros from head{} behind it, where strnlen stops on the way back; a
    // longer one is cut to three bytes.
    std::memcpy(head.adapter, replay.adapter.data(), std::min(replay.adapter.size(), sizeof head.adapter));
    head.keys = replay.keys.size();
    std::string payload(sizeof head + replay.keys.size() * sizeof(ReplayKey), '\0');
    std::memcpy(payload.data(), &head, sizeof head);
    if (!replay.keys.empty())
        std::memcpy(payload.data() + sizeof head, replay.keys.data(), replay.keys.size() * sizeof(ReplayKey));
    return payload;
}

bool replay_of_payload(std::string_view payload, ReplayFile& replay) {
    PayloadHead head;
    if (payload.size() < sizeof head) return false;
    std::memcpy(&head, payload.data(), sizeof head);
    // The count is held against a quotient first, so a huge one is refused before the
    // multiplication could overflow; the second test refuses stray bytes after the last key.
    if (head.keys != (payload.size() - sizeof head) / sizeof(ReplayKey) ||
        payload.size() != sizeof head + head.keys * sizeof(ReplayKey))
        return false;
    replay.calendar = head.calendar;
    replay.high_score = head.high_score;
    replay.demo = head.demo != 0;
    replay.adapter.assign(head.adapter, strnlen(head.adapter, sizeof head.adapter));
    replay.keys.resize(head.keys);
    if (head.keys > 0) std::memcpy(replay.keys.data(), payload.data() + sizeof head, head.keys * sizeof(ReplayKey));
    return true;
}

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a vanished peer
        // into an error instead of a SIGPIPE.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the stream, and it fails the read even when part of the record has
        // already come.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace board
