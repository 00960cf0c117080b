#include "board/server/http_server.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "board/server/dates.h"
#include "board/server/forwarded_for.h"
#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/process_resources.h"
#include "board/server/security_headers.h"

namespace board {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Counts the bytes a connection moves, either way, for its slot.
class CountingPolicy {
public:
    ConnectionSlots::Progress* progress = nullptr;

private:
    friend class beast::rate_policy_access;
    static constexpr size_t all = std::numeric_limits<size_t>::max();
    size_t available_read_bytes() const noexcept { return all; }
    size_t available_write_bytes() const noexcept { return all; }
    void transfer_read_bytes(size_t n) const noexcept { progress->bytes += n; }
    void transfer_write_bytes(size_t n) const noexcept { progress->bytes += n; }
    void on_timer() const noexcept {}
};

using Stream = beast::basic_stream<tcp, asio::any_io_executor, CountingPolicy>;

// The most of a body read at once.
constexpr size_t max_body_read_bytes = 64 * 1024;

// A connection refused at once, or dropped for room, is answered (or let go)
// within this.
constexpr auto refusal_timeout = std::chrono::milliseconds(2000);

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer& server, std::string address)
        : stream_(std::move(socket)), server_(server), address_(std::move(address)), key_(address_key(address_)) {
        stream_.rate_policy().progress = progress_.get();
    }
    ~Session() {
        if (counted_) server_.slots().close(slot_);
        server_.connection_closed();
    }

    void start() {
        from_proxy_ = !server_.limits().trusted_proxy.empty() && address_ == server_.limits().trusted_proxy;
        // Dropped for room: ended on its own strand, whatever it was doing.
        auto drop = [weak = weak_from_this(), executor = stream_.get_executor()] {
            asio::post(executor, [weak] {
                if (auto self = weak.lock()) self->close();
            });
        };
        const auto opened = server_.slots().open(key_, from_proxy_, now_ms(), progress_, std::move(drop));
        switch (opened.admission) {
        case ConnectionSlots::Admission::admitted:
            counted_ = true;
            slot_ = opened.id;
            read_request();
            break;
        case ConnectionSlots::Admission::too_many:
            refuse(retry_response(Reason::busy, "the server has too many connections", retry_after_unavailable_s));
            break;
        case ConnectionSlots::Admission::too_many_from_address:
            refuse(retry_response(Reason::too_many_requests, "too many connections from your address",
                                  retry_after_unavailable_s));
            break;
        }
    }

private:
    std::chrono::milliseconds request_timeout() const {
        return std::chrono::milliseconds(server_.limits().request_timeout_ms);
    }

    void read_request() {
        method_.clear();
        path_.clear();
        client_.clear();
        if (counted_) server_.slots().waiting(slot_, now_ms());
        parser_.emplace();
        parser_->header_limit(static_cast<uint32_t>(max_header_bytes));
        // The largest any address takes: the parser checks a declared length
        // against it with the headers; the route's own limit follows them.
        parser_->body_limit(max_game_body_bytes);
        // One deadline for the whole request, headers and body.
        stream_.expires_after(request_timeout());
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->on_header(ec); });
    }

    void on_header(beast::error_code ec) {
        if (ec) return read_failed(ec);
        auto& req = parser_->get();
        keep_alive_ = req.keep_alive();
        client_ = address_;
        method_ = std::string(req.method_string());
        path_ = std::string(req.target().substr(0, req.target().find('?')));
        if (from_proxy_) {
            // The proxy appends to the header's last line.
            beast::string_view forwarded;
            for (auto range = req.equal_range("X-Forwarded-For"); range.first != range.second; ++range.first)
                forwarded = range.first->value();
            // The proxy itself when the header names no address.
            client_ = forwarded_client(std::string_view(forwarded.data(), forwarded.size())).value_or(address_);
        }
        const std::string client_key = address_key(client_);
        if (!server_.rate().allow(client_key, now_ms()))
            return refuse(retry_response(Reason::too_many_requests, "too many requests from your address",
                                         server_.rate().retry_after_seconds(client_key, now_ms())));
        const std::string target(req.target());
        const std::string path = target.substr(0, target.find('?'));
        const size_t limit = server_.handler().body_limit(std::string(req.method_string()), path);
        if (parser_->content_length() && *parser_->content_length() > limit)
            return refuse(error_response(Reason::too_large,
                                         "the request's body is larger than " + std::to_string(limit) + " bytes"));
        parser_->body_limit(limit);
        // The body's memory, taken before it is read: its declared length,
        // or the route's limit for one sent in chunks.
        const size_t need = parser_->content_length() ? static_cast<size_t>(*parser_->content_length())
                            : parser_->chunked()      ? limit
                                                      : 0;
        if (need > 0 && !server_.slots().take_body(slot_, need, now_ms()))
            return refuse(retry_response(Reason::busy, "the server is reading too many requests at once", 2));
        if (beast::iequals(req[http::field::expect], "100-continue") && !parser_->is_done()) {
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            return http::async_write(stream_, *cont, [self = shared_from_this(), cont](beast::error_code e, size_t) {
                if (e) return self->read_failed(e);
                self->read_body();
            });
        }
        read_body();
    }

    void read_body() {
        // Room for the body in large reads: a buffer the size the headers
        // left it reads 512 bytes at a time, a turn of the event loop each
        // (a recorded game of 40 kB took 2.6 ms to read, 12 ms under load).
        // The body's memory was taken for its slot already.
        buffer_.reserve(std::min<size_t>(parser_->content_length().value_or(0), max_body_read_bytes));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->on_body(ec); });
    }

    void on_body(beast::error_code ec) {
        if (ec) return read_failed(ec);
        if (buffer_.capacity() > max_header_bytes) buffer_.shrink_to_fit();
        stream_.expires_never();
        if (counted_) server_.slots().working(slot_);
        auto req = parser_->release();
        Request r;
        r.method = std::string(req.method_string());
        const std::string target(req.target());
        const size_t q = target.find('?');
        r.path = target.substr(0, q);
        r.query = q == std::string::npos ? "" : target.substr(q + 1);
        r.body = std::move(req.body());
        r.client = client_;
        head_ = req.method() == http::verb::head;
        keep_alive_ = req.keep_alive();
        server_.handler().handle(std::move(r), [self = shared_from_this()](Response response) {
            auto executor = self->stream_.get_executor();
            asio::post(executor, [self, response = std::move(response)]() mutable { self->write(std::move(response)); });
        });
    }

    void read_failed(beast::error_code ec) {
        if (ec == http::error::body_limit)
            return refuse(error_response(Reason::too_large, "the request's body is larger than this server takes"));
        if (ec == http::error::header_limit)
            return refuse(error_response(Reason::too_large, "the request's headers are too large"));
        // The client has gone, fallen silent or finished its last request, so there is nobody to
        // answer and the connection just closes.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset || ec == asio::error::eof)
            return close();
        // Anything else the parser refused: not HTTP as this server reads it.
        refuse(error_response(Reason::malformed, "the request is not well-formed HTTP/1.1"));
    }

    void write(Response r, bool last = false) {
        if (counted_) {
            server_.slots().release_body(slot_);
            server_.slots().waiting(slot_, now_ms());
        }
        add_security_headers(r);
        server_.answered({method_, path_, client_.empty() ? address_ : client_, r});
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(r.status), 11);
        res->set(http::field::content_type, r.content_type);
        for (const auto& [name, value] : r.headers) res->set(name, value);
        const bool keep = keep_alive_ && !last;
        res->keep_alive(keep);
        if (head_) {
            res->content_length(r.body.size());
            res->body().clear();
        } else {
            res->body() = std::move(r.body);
            res->prepare_payload();
        }
        // A connection refused before it was counted is not kept long.
        stream_.expires_after(counted_ ? std::chrono::milliseconds(server_.limits().write_timeout_ms)
                                       : refusal_timeout);
        http::async_write(stream_, *res, [self = shared_from_this(), res, keep](beast::error_code ec, size_t) {
            if (ec) return self->close();
            if (keep) return self->read_request();
            self->linger();
        });
    }

    // An answer, and then the end of the connection.
    void refuse(Response r) {
        // Part of the request may still be unread, so the connection cannot serve another. head_
        // is reset because it may still describe the previous request on this connection.
        keep_alive_ = false;
        head_ = false;
        write(std::move(r), true);
    }

    // Closes the sending side and reads what the client still sends for a
    // moment, so that the answer is not lost to a reset of the connection.
    void linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(refusal_timeout);
        drain();
    }

    // The bytes are read into scratch_ and dropped, until the client closes its side, an error
    // occurs or the deadline passes.
    void drain() {
        stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->close();
            self->drain();
        });
    }

    void close() {
        // The peer may already have disconnected, so an error from shutdown changes nothing here.
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    std::shared_ptr<ConnectionSlots::Progress> progress_ = std::make_shared<ConnectionSlots::Progress>();
    Stream stream_;
    HttpServer& server_;
    std::string address_, key_;  // the peer's address, and the key its connections count by
    std::string client_;         // the client's address: the peer's, or the one its proxy names
    std::string method_, path_;  // of the request being answered, for the log
    // The headers' limit is the parser's.
    beast::flat_buffer buffer_{max_header_bytes + max_body_read_bytes};
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keep_alive_ = false, head_ = false, counted_ = false, from_proxy_ = false;
    uint64_t slot_ = 0;
    char scratch_[4096];
};

}  // namespace

HttpServer::HttpServer(asio::io_context& io, const tcp::endpoint& at, const HttpLimits& limits, RequestHandler& handler,
                       RateLimiter& rate)
    : io_(io), acceptor_(std::make_unique<tcp::acceptor>(asio::make_strand(io))), limits_(limits), handler_(handler),
      rate_(rate), slots_({limits.max_connections, limits.connections_per_address, limits.body_memory_bytes}) {
    acceptor_->open(at.protocol());
    acceptor_->set_option(asio::socket_base::reuse_address(true));
    if (at.address().is_v6()) acceptor_->set_option(asio::ip::v6_only(true));
    acceptor_->bind(at);
    acceptor_->listen(asio::socket_base::max_listen_connections);
}

HttpServer::~HttpServer() = default;

// When the endpoint asked for port 0, this tells which port the system chose.
tcp::endpoint HttpServer::local_endpoint() const { return acceptor_->local_endpoint(); }

void HttpServer::start() {
    trim_timer_ = std::make_unique<asio::steady_timer>(acceptor_->get_executor());
    give_back_memory_later();
    accept();
}

void HttpServer::stop() {
    asio::post(acceptor_->get_executor(), [this] {
        beast::error_code ignored;
        acceptor_->close(ignored);
        if (trim_timer_) trim_timer_->cancel();
    });
}

void HttpServer::release() {
    trim_timer_.reset();
    acceptor_.reset();
}

int HttpServer::connections() { return slots_.count(); }

void HttpServer::give_back_memory_later() {
    trim_timer_->expires_after(std::chrono::seconds(2));
    trim_timer_->async_wait([this](beast::error_code ec) {
        if (ec) return;
        // Once more after a flood's trim, for the connections that closed
        // after it.
        const uint64_t closed = closed_.load();
        const bool trim = closed - closed_at_trim_ >= 64 || (trimmed_last_ && closed > closed_at_trim_);
        if (trim) {
            closed_at_trim_ = closed;
            give_back_memory();
        }
        trimmed_last_ = trim;
        give_back_memory_later();
    });
}

// One accept is pending at a time, and its callback starts the next. The new socket gets a strand
// of its own, so connections can run in parallel on several threads.
void HttpServer::accept() {
    acceptor_->async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
        // A closed acceptor ends the chain here; accepting again would only fail.
        if (ec == asio::error::operation_aborted || !acceptor_->is_open()) return;
        if (ec) {
            // Out of descriptors, say: wait a moment rather than spin.
            auto timer = std::make_shared<asio::steady_timer>(acceptor_->get_executor(), std::chrono::milliseconds(100));
            // The callback holds the timer, which would otherwise be destroyed on return and
            // cancel the wait.
            timer->async_wait([this, timer](beast::error_code) { accept(); });
            return;
        }
        beast::error_code peer_error;
        const auto peer = socket.remote_endpoint(peer_error);
        // A peer that has already disconnected has no address to count by; its socket is dropped
        // and accepting goes on.
        if (!peer_error) {
            auto address = peer.address();
            // An IPv4 client that arrives in IPv6-mapped form is turned back into plain IPv4, so
            // it matches trusted_proxy and shares its count with its other connections.
            if (address.is_v6() && address.to_v6().is_v4_mapped())
                address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
            std::make_shared<Session>(std::move(socket), *this, address.to_string())->start();
        }
        accept();
    });
}

}  // namespace board
