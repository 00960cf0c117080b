/*
 * Watches the server's answers and serves its health and metrics addresses. An answer passed to
 * observe is counted first and then gives at most one line of its own: an event, a bounded refusal
 * or nothing. A database failure reported here sets a flag that a later successful answer of a
 * database-reading route clears, which logs the recovery. The flag is atomic, so threads may
 * report and observe at once.
 */
#include "board/server/operations.h"

#include "board/server/failure_response.h"
#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/metrics_text.h"

namespace board {

namespace {
// The routes whose success means the database answered.
bool reads_database(const std::string& route) {
    // Compared with what route_of gives, so ID and DAY are literal text here, not patterns.
    for (const char* r : {"/readyz", "/api/boards/all", "/api/boards/daily/DAY", "/api/games/ID/replay", "/board",
                          "/board/daily/DAY", "/board/other"})
        if (route == r) return true;
    return false;
}

// What a client sent, cut short for the log.
std::string clipped(const std::string& text, size_t at_most) { return text.substr(0, at_most); }

Response plain(int status, std::string body) {
    Response r;
    r.status = status;
    r.content_type = "text/plain; charset=utf-8";
    r.body = std::move(body);
    // A cached answer would hide a change of state.
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}
}  // namespace

Operations::Operations(EventLog& log, Storage& storage, const VerifyingWorkers& workers)
    : log_(log), storage_(storage), workers_(workers) {}

void Operations::observe(const Exchange& x) {
    const Response& r = x.response;
    const std::string route = route_of(x.path);
    stats_.request(route, r.status);
    // exchange lets just one of several threads log the recovery; the plain read before it spares
    // the usual case the write.
    if (r.status >= 200 && r.status < 300 && database_failing_ && reads_database(route) &&
        database_failing_.exchange(false))
        log_.event("database_recovered", {{"during", route}});
    if (x.method == "POST" && route == "/api/games")
        stats_.game(r.status == 201 ? "accepted" : "refused", r.status == 201 ? "" : r.reason);
    // Returns before the event line, so a ticket shows up only in the interval's count.
    if (x.method == "POST" && route == "/api/tickets" && r.status == 201) {
        stats_.tickets_issued();
        log_.count("tickets_issued");
        return;
    }
    // Goes out unbounded whatever the status, so a refusal carrying an event is not folded into
    // repeats.
    if (!r.event.empty()) {
        LogFields fields = r.facts;
        fields.emplace_back("client", x.client);
        log_.event(r.event, fields);
        return;
    }
    if (r.status < 400) return;
    LogFields fields = {{"method", x.method.empty() ? "-" : clipped(x.method, 16)},
                        {"path", x.path.empty() ? "-" : clipped(x.path, 80)},
                        {"status", std::to_string(r.status)},
                        {"reason", r.reason.empty() ? "-" : r.reason}};
    fields.insert(fields.end(), r.facts.begin(), r.facts.end());
    fields.emplace_back("client", x.client);
    log_.failure("refused", fields);
}

void Operations::database_failed(const std::string& during, const std::string& error) {
    stats_.database_error();
    database_failing_ = true;
    // Without a newline find gives npos, and substr keeps the whole text.
    log_.failure("database_error", {{"during", during}, {"error", error.substr(0, error.find('\n'))}});
}

std::optional<Response> Operations::answer(const Request& request, bool metrics) {
    const std::string& p = request.path;
    // nullopt leaves the path to the caller, /metrics too when metrics is off.
    if (p != "/healthz" && p != "/readyz" && !(metrics && p == "/metrics")) return std::nullopt;
    if (request.method != "GET" && request.method != "HEAD") {
        Response r = error_response(Reason::not_allowed, "this address takes GET, HEAD only");
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    if (p == "/healthz") return plain(200, "serving\n");
    if (p == "/readyz") return readiness(request);
    Response r = plain(200, metrics_text());
    r.content_type = MetricsText::content_type();
    return r;
}

Response Operations::readiness(const Request& request) {
    // Tested first: with the workers stopped the answer is given without asking the database.
    if (!workers_.alive())
        return retry_response(Reason::unavailable, "the verifying workers have stopped", retry_after_unavailable_s);
    try {
        storage_.ping();
    } catch (const StorageError& e) {
        return failure_response(e, this, request.path);
    }
    return plain(200, "ready\n");
}

std::string Operations::metrics_text() {
    // connections_ stays empty until count_connections is called, and calling an empty
    // std::function throws.
    return stats_.exposition({connections_ ? connections_() : 0, workers_.limits().workers});
}

void OperationsRoutes::handle(Request request, Responder respond) {
    if (auto r = ops_.answer(request, true)) return respond(std::move(*r));
    respond(error_response(Reason::not_found, "this address serves /metrics, /healthz and /readyz only"));
}

}  // namespace board
