#pragma once
// The board server put together: the verifying workers (forked first, while
// the process has one thread), the secret, the storage, the routes and the
// HTTP server, its threads, its upkeep and its stop on SIGINT or SIGTERM.

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>

#include "board/server/options.h"

namespace board {

class BoardServer {
public:
    // Throws std::runtime_error (or a storage or socket error) with a
    // message for the operator when something cannot be set up.
    explicit BoardServer(const BoardOptions& options);
    ~BoardServer();
    // "127.0.0.1:8080", the address bound.
    std::string address() const;
    // Serves until SIGINT or SIGTERM; the exit status.
    int run();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The first step up from a file to its folder, made (mode 0700) when
// missing.
void make_private_folder(const std::string& dir);

}  // namespace board
