#pragma once
// A request as the board's routes see it and the response they make,
// apart from the HTTP library.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace board {

struct Request {
    std::string method;  // "GET", "HEAD", "POST", ...
    std::string path;    // the target up to '?', still percent-encoded
    std::string query;   // after '?'
    std::string body;
    std::string client;  // the peer's address
};

struct Response {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // For the log: a refusal's reason, and for a request that changed
    // something the event it makes and its figures (never a ticket, a key
    // or a recording).
    std::string reason;
    std::string event;
    std::vector<std::pair<std::string, std::string>> facts;
};

// Hands the response back; may be called from any thread, once.
using Responder = std::function<void(Response)>;

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // The largest body a request to path takes.
    virtual size_t body_limit(const std::string& method, const std::string& path) const = 0;
    virtual void handle(Request request, Responder respond) = 0;
};

}  // namespace board
