#pragma once
// The board's HTTP/1.1 server (Boost.Beast over Asio): every read of a
// whole request, headers and body, is bounded in size and in time, so a
// client that sends a byte a second is dropped at the deadline; writes have
// a deadline too; connections are bounded in all and per client address,
// and requests per address are rate-limited before their bodies are read;
// connections and the memory of the bodies being read and handled are
// shared fairly when they are all taken (ConnectionSlots).

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/server/connection_slots.h"
#include "board/server/http_types.h"
#include "board/server/limits.h"
#include "board/server/rate_limit.h"

namespace board {

struct HttpLimits {
    // From the first byte (or the last answer) to the whole request.
    int request_timeout_ms = default_request_timeout_ms;
    int write_timeout_ms = answer_write_timeout_ms;
    int max_connections = default_max_connections;
    int connections_per_address = default_connections_per_address;
    // Request bodies being read and handled, in all.
    size_t body_memory_bytes = default_body_memory_bytes;
    // A reverse proxy's address: its requests count as those of the client
    // its X-Forwarded-For header names last, and its connections are not
    // held to the bound per address. "" trusts no header.
    std::string trusted_proxy;
};

// An answer as the log and the metrics see it: the request's method and
// path ("" when it never came whole) and the client's address.
struct Exchange {
    const std::string& method;
    const std::string& path;
    const std::string& client;
    const Response& response;
};
using ExchangeObserver = std::function<void(const Exchange&)>;

class HttpServer {
public:
    // Binds the address at once; throws boost::system::system_error when it
    // cannot.
    HttpServer(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& at, const HttpLimits& limits,
               RequestHandler& handler, RateLimiter& rate);
    ~HttpServer();
    boost::asio::ip::tcp::endpoint local_endpoint() const;
    void start();
    // Stops accepting; connections under way finish on their own.
    void stop();
    // After the threads have stopped: lets go of the listening socket, as
    // the io_context goes before this object does.
    void release();
    int connections();
    // Called with every answer, before it is written; set before start().
    void observe(ExchangeObserver observer) { observer_ = std::move(observer); }
    void answered(const Exchange& exchange) {
        if (observer_) observer_(exchange);
    }

    // For the sessions.
    const HttpLimits& limits() const { return limits_; }
    RequestHandler& handler() { return handler_; }
    RateLimiter& rate() { return rate_; }
    ConnectionSlots& slots() { return slots_; }
    void connection_closed() { ++closed_; }

private:
    void accept();
    // Now and then, after many connections have closed, the memory they
    // freed goes back to the system.
    void give_back_memory_later();

    boost::asio::io_context& io_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    HttpLimits limits_;
    RequestHandler& handler_;
    RateLimiter& rate_;
    ConnectionSlots slots_;
    std::unique_ptr<boost::asio::steady_timer> trim_timer_;
    std::atomic<uint64_t> closed_{0};
    uint64_t closed_at_trim_ = 0;
    bool trimmed_last_ = false;
    ExchangeObserver observer_;
};

}  // namespace board
