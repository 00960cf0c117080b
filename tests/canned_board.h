#pragma once
// A board on 127.0.0.1 that answers each request with what the test hands
// it: a ticket's answer, a posting's answer and an entry's recording, any
// status and any bytes.
// It stands in for a hostile board, or one behind a broken proxy.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace canned_board {

struct Answer {
    int status = 200;
    std::string body;
};

class CannedBoard {
public:
    CannedBoard() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 16) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~CannedBoard() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    CannedBoard(const CannedBoard&) = delete;
    CannedBoard& operator=(const CannedBoard&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void answer_tickets(Answer a) {
        std::lock_guard lock(mutex_);
        ticket_ = std::move(a);
    }
    void answer_posts(Answer a) {
        std::lock_guard lock(mutex_);
        post_ = std::move(a);
    }
    void answer_recordings(Answer a) {
        std::lock_guard lock(mutex_);
        recording_ = std::move(a);
    }
    // A GET of this path (such as /api/games/7) gets this answer, before
    // any other rule.
    void answer_path(const std::string& path, Answer a) {
        std::lock_guard lock(mutex_);
        paths_[path] = std::move(a);
    }
    int posts_answered() const { return posts_; }
    // The body of the last game posted.
    std::string last_post() {
        std::lock_guard lock(mutex_);
        return last_post_;
    }
    int tickets_answered() const { return tickets_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            answer(c);
            close(c);
        }
    }
    // Reads the request's head and its body (by Content-Length), then
    // answers it whole and closes.
    void answer(int c) {
        std::string seen;
        size_t head_end = std::string::npos, wanted = 0;
        while (!stop_) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return;
            char buffer[65536];
            const ssize_t n = read(c, buffer, sizeof buffer);
            if (n <= 0) return;
            seen.append(buffer, static_cast<size_t>(n));
            if (head_end == std::string::npos && (head_end = seen.find("\r\n\r\n")) != std::string::npos) {
                const size_t at = seen.find("Content-Length: ");
                if (at != std::string::npos && at < head_end) wanted = std::stoul(seen.substr(at + 16));
            }
            if (head_end != std::string::npos && seen.size() >= head_end + 4 + wanted) break;
        }
        if (head_end == std::string::npos) return;
        Answer a;
        const bool post = seen.rfind("POST /api/games ", 0) == 0;
        {
            std::lock_guard lock(mutex_);
            const size_t path_start = seen.find(' ') + 1;
            const auto at = seen.rfind("GET ", 0) == 0
                                ? paths_.find(seen.substr(path_start, seen.find(' ', path_start) - path_start))
                                : paths_.end();
            if (at != paths_.end()) a = at->second;
            else if (post) {
                a = post_;
                last_post_ = seen.substr(head_end + 4);
            } else if (seen.rfind("POST /api/tickets ", 0) == 0) a = ticket_;
            else if (seen.rfind("GET /api/games/", 0) == 0) a = recording_;
            else a = {404, R"({"error": "no such address", "reason": "not_found"})"};
        }
        const std::string head =
            "HTTP/1.1 " + std::to_string(a.status) +
            " Canned\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(a.body.size()) +
            "\r\nConnection: close\r\n\r\n";
        const std::string all = head + a.body;
        // Counted before it is sent: a client that has read the answer finds it counted.
        if (post) ++posts_;
        else ++tickets_;
        for (size_t sent = 0; sent < all.size();) {
            const ssize_t n = send(c, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> posts_{0}, tickets_{0};
    std::mutex mutex_;
    std::map<std::string, Answer> paths_;
    std::string last_post_;
    Answer ticket_{503, R"({"error": "busy", "reason": "busy"})"};
    Answer post_{503, R"({"error": "busy", "reason": "busy"})"};
    Answer recording_{404, R"({"error": "no such recording", "reason": "not_found"})"};
    std::thread thread_;
};

}  // namespace canned_board
