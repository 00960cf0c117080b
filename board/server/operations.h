#pragma once
// What an operator watches: every answer goes through observe(), which
// counts it for /metrics and writes the log's line for a request that
// changed something or failed (tickets only in aggregate); and the
// addresses /healthz (the process serves), /readyz (the database answers
// and the workers run) and, when enabled, /metrics.

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "board/server/http_server.h"
#include "board/server/http_types.h"
#include "board/server/log.h"
#include "board/server/server_stats.h"
#include "board/server/storage.h"
#include "board/server/verifying_workers.h"

namespace board {

class Operations {
public:
    Operations(EventLog& log, Storage& storage, const VerifyingWorkers& workers);

    EventLog& log() { return log_; }
    ServerStats& stats() { return stats_; }
    // The open connections the exposition reports, from the HTTP server.
    void count_connections(std::function<int()> connections) { connections_ = std::move(connections); }

    void observe(const Exchange& exchange);
    // A database call that failed: counted, and logged (its first line
    // only: the later ones of a PostgreSQL error may quote a row's values).
    // The first success of a route that reads the database after it is
    // logged too (event=database_recovered).
    void database_failed(const std::string& during, const std::string& error);

    // /healthz, /readyz and (with metrics) /metrics; nullopt for any other
    // path.
    std::optional<Response> answer(const Request& request, bool metrics);
    std::string metrics_text();

private:
    Response readiness(const Request& request);

    EventLog& log_;
    Storage& storage_;
    const VerifyingWorkers& workers_;
    ServerStats stats_;
    std::function<int()> connections_;
    std::atomic<bool> database_failing_{false};
};

// A handler for an address of its own (--metrics-listen) that serves only
// /metrics, /healthz and /readyz.
class OperationsRoutes : public RequestHandler {
public:
    explicit OperationsRoutes(Operations& operations) : ops_(operations) {}
    size_t body_limit(const std::string&, const std::string&) const override { return 0; }
    void handle(Request request, Responder respond) override;

private:
    Operations& ops_;
};

}  // namespace board
