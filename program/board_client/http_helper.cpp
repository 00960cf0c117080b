/*
 * Moves HTTP exchanges into a forked child process that loads libcurl for them. helper_start makes
 * a socket pair, forks and waits for a frame saying whether the library loaded; helper_exchange
 * then sends a request frame and waits for its answer frame, with at most one cancel frame in
 * between. The child stays in serve, which unpacks a request, runs curl_exchange and sends the
 * packed answer back. helper_start must have succeeded before helper_exchange is called.
 */
#include "program/board_client/http_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "program/board_client/http_curl.h"

namespace tovlak::board_client {

namespace {

// The program's end of the socket, set together with helper_pid once the helper has said it is
// ready.
int helper_socket = -1;
pid_t helper_pid = -1;
// Held from request to answer: a frame does not say which request it answers, so two exchanges
// must not overlap.
std::mutex exchange_mutex;

// Frames on the socket: a tag, the payload's length (8 bytes), the payload.
constexpr char tag_ready = 'Y', tag_missing = 'N', tag_request = 'R', tag_cancel = 'C', tag_answer = 'A';
// Far above any request or answer (both bounded well below by the client).
constexpr uint64_t longest_frame = 256u << 20;

// send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed other end an
// error here instead of a SIGPIPE that would end the process.
bool send_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A recv of 0 means the other end has closed, which is a failure while bytes are still due. A size
// of 0 succeeds without reading, as for an empty payload.
bool receive_all(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The length goes in the machine's own byte order, as both ends run on the same machine. A payload
// of 5 bytes makes a frame of 14.
bool send_frame(int fd, char tag, const std::string& payload) {
    char head[9];
    head[0] = tag;
    const uint64_t size = payload.size();
    std::memcpy(head + 1, &size, sizeof size);
    return send_all(fd, head, sizeof head) && send_all(fd, payload.data(), payload.size());
}

bool receive_frame(int fd, char& tag, std::string& payload) {
    char head[9];
    if (!receive_all(fd, head, sizeof head)) return false;
    tag = head[0];
    uint64_t size = 0;
    std::memcpy(&size, head + 1, sizeof size);
    // Checked before the resize, so that a broken length cannot ask for a huge block of memory.
    if (size > longest_frame) return false;
    payload.resize(size);
    return receive_all(fd, payload.data(), payload.size());
}

// Numbers and texts, one after another.
class Packer {
public:
    void number(int64_t n) { out_.append(reinterpret_cast<const char*>(&n), sizeof n); }
    // The length goes first, so a text may hold any bytes: "GET" takes 8 + 3 = 11.
    void text(const std::string& t) {
        number(static_cast<int64_t>(t.size()));
        out_ += t;
    }
    const std::string& packed() const { return out_; }

private:
    std::string out_;
};

// Reads values back in the order they were packed. It keeps a reference, so the packed string must
// outlive it. at_ never passes the end, so the subtractions from in_.size() cannot wrap.
class Unpacker {
public:
    explicit Unpacker(const std::string& in) : in_(in) {}
    template <typename N>
    bool number(N& n) {
        int64_t v = 0;
        if (in_.size() - at_ < sizeof v) return false;
        std::memcpy(&v, in_.data() + at_, sizeof v);
        at_ += sizeof v;
        n = static_cast<N>(v);
        return true;
    }
    bool text(std::string& t) {
        size_t size = 0;
        if (!number(size) || size > in_.size() - at_) return false;
        t.assign(in_, at_, size);
        at_ += size;
        return true;
    }

private:
    const std::string& in_;
    size_t at_ = 0;
};

// unpack_request must read the fields in this same order. The cancel pointer is left out, as it
// means nothing in another process; cancelling has a frame of its own.
std::string packed_request(const HttpRequest& r) {
    Packer p;
    p.text(r.method);
    p.text(r.url);
    p.text(r.body);
    p.text(r.ca_file);
    p.number(static_cast<int64_t>(r.answer_limit));
    p.number(r.connect_timeout_ms);
    p.number(r.timeout_ms);
    return p.packed();
}

bool unpack_request(const std::string& in, HttpRequest& r) {
    Unpacker u(in);
    return u.text(r.method) && u.text(r.url) && u.text(r.body) && u.text(r.ca_file) && u.number(r.answer_limit) &&
           u.number(r.connect_timeout_ms) && u.number(r.timeout_ms);
}

std::string packed_answer(const HttpAnswer& a) {
    Packer p;
    p.number(a.reached ? 1 : 0);
    p.number(a.status);
    p.text(a.body);
    p.text(a.error);
    return p.packed();
}

// unpack_answer must follow the order of packed_answer. reached is set last, so an answer cut
// short is never marked as reached.
bool unpack_answer(const std::string& in, HttpAnswer& a) {
    Unpacker u(in);
    int64_t reached = 0;
    if (!u.number(reached) || !u.number(a.status) || !u.text(a.body) || !u.text(a.error)) return false;
    a.reached = reached != 0;
    return true;
}

// The helper's life, in the forked process; it never returns into the
// program it was forked from.
[[noreturn]] void serve(int fd, pid_t parent) {
    // It ends with the program: when the socket closes, or when the program
    // is killed outright. The terminal's signals are the program's to handle.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the program died before prctl took effect, no signal will come; the parent's number has
    // then changed.
    if (getppid() != parent) _exit(0);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, SIG_IGN);
    prctl(PR_SET_NAME, "tovlak-network");
    // Nothing of the program's but the socket and standard error.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
    }
    // Closes everything from 3 up except fd, in two ranges: for fd 6, 3 to 5 and then 7 upwards.
    // With fd 3 the first range would be empty, hence the test.
    if (fd > 3) close_range(3, static_cast<unsigned>(fd) - 1, 0);
    close_range(static_cast<unsigned>(fd) + 1, ~0u, 0);

    std::string why;
    if (!curl_load(why)) {
        send_frame(fd, tag_missing, why);
        // _exit, so that the forked copy does not run the program's exit handlers or write out its
        // buffered output a second time.
        _exit(0);
    }
    if (!send_frame(fd, tag_ready, "")) _exit(0);
    // A frame waiting while an exchange runs is a cancel (or the program
    // gone): the exchange is broken off.
    const auto broken_off = [fd] {
        pollfd p{fd, POLLIN, 0};
        // The frame is noticed but not read: the loop below receives it after the answer has gone,
        // and passes over it.
        return poll(&p, 1, 0) > 0;
    };
    for (;;) {
        char tag = 0;
        std::string payload;
        if (!receive_frame(fd, tag, payload)) _exit(0);
        if (tag != tag_request) continue;  // a cancel that came too late
        HttpRequest request;
        if (!unpack_request(payload, request)) _exit(1);
        if (!send_frame(fd, tag_answer, packed_answer(curl_exchange(request, broken_off)))) _exit(0);
    }
}

// WNOHANG, because the helper may still be running when a frame was bad. Once it is reaped its
// number is dropped, as the system may give it to another process.
HttpAnswer helper_gone() {
    if (helper_pid > 0 && waitpid(helper_pid, nullptr, WNOHANG) == helper_pid) helper_pid = -1;
    HttpAnswer answer;
    answer.error = "the network helper has ended";
    return answer;
}

}  // namespace

// Linux lists one entry here for each thread. A folder that cannot be read gives false, and the
// caller then does not fork.
bool single_threaded() {
    std::error_code ec;
    size_t threads = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++threads;
    return !ec && threads == 1;
}

bool helper_start(std::string& why) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        why = std::string("no network helper: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        why = std::string("no network helper: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Each side closes the end it does not use, as a stream reads as ended only when every
        // copy of its other end is closed.
        close(fds[0]);
        serve(fds[1], parent);
    }
    // Without this, a helper that died while loading would leave receive_frame waiting for ever.
    close(fds[1]);
    char tag = 0;
    std::string payload;
    if (receive_frame(fds[0], tag, payload) && tag == tag_ready) {
        helper_socket = fds[0];
        helper_pid = pid;
        return true;
    }
    // tag is still 0 when no frame came at all.
    why = tag == tag_missing ? payload : "the network helper ended at its start";
    close(fds[0]);
    // Comes after the close, so that a helper still reading sees the end and exits; this also
    // reaps it.
    waitpid(pid, nullptr, 0);
    return false;
}

HttpAnswer helper_exchange(const HttpRequest& request) {
    std::lock_guard lock(exchange_mutex);
    if (!send_frame(helper_socket, tag_request, packed_request(request))) return helper_gone();
    bool cancel_sent = false;
    for (;;) {
        // With a cancel flag to watch, it is looked at ten times a second.
        pollfd p{helper_socket, POLLIN, 0};
        // Without a flag the wait has no end of its own; the timeouts libcurl was given in the
        // helper bound it.
        const int ready = poll(&p, 1, request.cancel ? 100 : -1);
        if (ready < 0 && errno != EINTR) return helper_gone();
        if (ready > 0) break;
        // After the cancel the loop goes on waiting: the helper still answers an exchange that was
        // broken off, and an answer left unread would be taken for the next request's.
        if (!cancel_sent && request.cancel && request.cancel->load()) {
            if (!send_frame(helper_socket, tag_cancel, "")) return helper_gone();
            cancel_sent = true;
        }
    }
    char tag = 0;
    std::string payload;
    HttpAnswer answer;
    if (!receive_frame(helper_socket, tag, payload) || tag != tag_answer || !unpack_answer(payload, answer))
        return helper_gone();
    return answer;
}

}  // namespace tovlak::board_client
