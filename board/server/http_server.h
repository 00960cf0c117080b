#pragma once
// The board's HTTP/1.1 server (Boost.Beast over Asio): every read of a
// whole request, headers and body, is bounded in size and in time, so a
// client that sends a byte a second is dropped at the deadline; writes have
// a deadline too; connections are bounded in all and per client address,
// and requests per address are rate-limited before their bodies are read.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "board/server/http_types.h"
#include "board/server/rate_limit.h"

namespace board {

struct HttpLimits {
    int request_timeout_ms = 10000;  // from the first byte (or the last answer) to the whole request
    int write_timeout_ms = 30000;
    int max_connections = 1024;
    int connections_per_address = 64;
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
    // A connection of the address begins (false: one too many) and ends.
    enum class Admission { admitted, too_many, too_many_from_address };
    Admission open_connection(const std::string& key, bool from_proxy);
    void close_connection(const std::string& key);

private:
    void accept();

    boost::asio::io_context& io_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    HttpLimits limits_;
    RequestHandler& handler_;
    RateLimiter& rate_;
    std::mutex mutex_;
    int connections_ = 0;
    std::map<std::string, int> per_address_;
    ExchangeObserver observer_;
};

}  // namespace board
