/*
 * Builds the board server from its options, runs it and takes it down. The constructor works in a
 * fixed order: it forks the workers while there is one thread, then makes the data folder, secret
 * and storage, then the services that refer to them, and last the HTTP servers that bind the
 * addresses. run() starts the servers and two timers that re-arm themselves, and lends its own
 * thread and others to one io_context until a signal or the loss of the workers stops it. The
 * destructor undoes this in an order that keeps objects alive while pending work refers to them.
 */
#include "board/server/server.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "board/server/dates.h"
#include "board/server/http_server.h"
#include "board/server/log.h"
#include "board/server/operations.h"
#include "board/server/process_resources.h"
#include "board/server/rate_limit.h"
#include "board/server/routes.h"
#include "board/server/secret.h"
#include "board/server/services.h"

namespace board {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto upkeep_every = std::chrono::seconds(60);
// The log's counts are written within this of their interval's end.
constexpr auto log_tick_every = std::chrono::seconds(5);
constexpr auto keep_entries_every = std::chrono::hours(24);
// Connections still open at a stop get this long to finish.
constexpr auto stop_grace = std::chrono::seconds(5);

// Splits at the last colon, as an IPv6 address has colons of its own: "[::1]:8080" gives the host
// "[::1]", which loses its brackets, and the port 8080. Host names are refused, since only an IP
// address parses. Port 0 is taken and lets the system choose one.
tcp::endpoint parse_listen(const std::string& text, const std::string& option = "--listen") {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size())
        throw std::runtime_error(option + " takes ADDRESS:PORT, such as 127.0.0.1:8080");
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string port = text.substr(colon + 1);
    // The length is tested first, so that std::stoi sees at most five digits and cannot overflow;
    // 99999 gets that far and is then refused as above 65535.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
        throw std::runtime_error(option + ": '" + port + "' is not a port");
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error(option + ": '" + host + "' is not an IP address");
    return {address, static_cast<unsigned short>(std::stoi(port))};
}

unsigned processors() { return std::max(1u, std::thread::hardware_concurrency()); }

// The reverse of parse_listen: an IPv6 address gets its brackets back, so that the port can be
// told from it.
std::string endpoint_text(const tcp::endpoint& at) {
    const std::string host = at.address().is_v6() ? "[" + at.address().to_string() + "]" : at.address().to_string();
    return host + ":" + std::to_string(at.port());
}

// %g drops trailing zeros: 1 reads "1", where std::to_string would give "1.000000".
std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

// Makes each missing folder along the path, the outermost first: "/a/b" makes "/a", then "/a/b".
// The search starts at 1 to pass over a leading slash. A step that exists already is left with the
// mode it has.
void make_private_folder(const std::string& dir) {
    if (dir.empty()) return;
    for (size_t at = 1;; ++at) {
        at = dir.find('/', at);
        const std::string step = dir.substr(0, at);
        if (mkdir(step.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot make the folder " + step + ": " + std::strerror(errno));
        if (at == std::string::npos) return;
    }
}

// What the server owns. The objects refer to each other by reference or raw pointer, so they stay
// at fixed addresses on the heap, and members are declared roughly in the order they are made. A
// member that others refer to must outlive them; ~BoardServer releases some early for that reason.
struct BoardServer::Parts {
    BoardOptions options;
    std::unique_ptr<VerifyingWorkers> workers;
    std::unique_ptr<TicketSigner> tickets;
    std::unique_ptr<DailySecond> daily;
    std::unique_ptr<Storage> storage;
    BoardSettings settings;
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<Services> services;
    std::unique_ptr<Operations> ops;
    std::unique_ptr<Routes> routes;
    std::unique_ptr<RateLimiter> rate;
    std::unique_ptr<HttpServer> http;
    std::unique_ptr<OperationsRoutes> ops_routes;
    std::unique_ptr<RateLimiter> ops_rate;
    std::unique_ptr<HttpServer> ops_http;  // --metrics-listen
    std::unique_ptr<asio::steady_timer> upkeep;
    std::unique_ptr<asio::steady_timer> log_tick;
    std::atomic<int> status{0};
    std::string stop_reason = "signal";
    int threads = 0;

    // Each tick arms the next one. A cancelled wait arrives with an error and arms nothing, which
    // ends the chain; schedule_upkeep works the same way.
    void schedule_log_tick() {
        log_tick->expires_after(log_tick_every);
        log_tick->async_wait([this](boost::system::error_code ec) {
            if (ec) return;
            ops->log().tick();
            schedule_log_tick();
        });
    }

    // The settings in force, for the start line; never the secret, nor a
    // database address (which may hold a password).
    LogFields settings_in_force() const {
        // The limits come from the workers, not from the options, because the constructor replaces
        // unset options with defaults. The endpoints are the bound ones, so an option of port 0
        // shows the real port.
        const WorkerLimits& w = workers->limits();
        const BoardOptions& o = options;
        return {{"version", "1.01"},
                {"listen", endpoint_text(http->local_endpoint())},
                {"db", storage->describe()},
                {"web", o.web_dir.empty() ? "-" : o.web_dir},
                {"workers", std::to_string(w.workers)},
                {"queue", std::to_string(w.queue)},
                {"threads", std::to_string(threads)},
                {"max_ticks", std::to_string(w.max_ticks)},
                {"worker_cpu_s", std::to_string(w.cpu_seconds)},
                {"worker_memory_mb", std::to_string(w.memory_mb)},
                {"worker_wall_s", std::to_string(w.wall_seconds)},
                {"keep_replays", std::to_string(o.keep_replays)},
                {"keep_entries", std::to_string(o.keep_entries)},
                {"keep_days", std::to_string(o.keep_days)},
                {"rate", number_text(o.rate)},
                {"burst", number_text(o.burst)},
                {"max_connections", std::to_string(o.max_connections)},
                {"connections_per_address", std::to_string(o.connections_per_address)},
                {"request_timeout_ms", std::to_string(o.request_timeout_ms)},
                {"proxy", o.proxy.empty() ? "-" : o.proxy},
                {"play_time_scale", number_text(o.play_time_scale)},
                {"metrics", o.metrics ? "main" : "off"},
                {"metrics_listen", ops_http ? endpoint_text(ops_http->local_endpoint()) : "-"}};
    }

    // When the next pass over the entries is due. It starts at the clock's zero, so that the first
    // upkeep finds it due.
    std::chrono::steady_clock::time_point next_keeping{};
    std::thread keeper;
    // keeping is true while a pass runs; stop_keeping asks the pass to end early.
    std::atomic<bool> keeping{false}, stop_keeping{false};

    // Runs the upkeep after the given time, then every upkeep_every, counted from the end of the
    // last run, so that two runs never overlap. A database failure is reported and the next run
    // still comes; an exception that left the handler would come out of io.run() and end the
    // process.
    void schedule_upkeep(std::chrono::seconds after) {
        upkeep->expires_after(after);
        upkeep->async_wait([this](boost::system::error_code ec) {
            if (ec) return;
            try {
                storage->maintain(services->clock(), settings.keep_replays);
                // The entries the rule does not keep: at the start, then
                // once a day, on a thread of its own, as a pass over a
                // large board takes minutes.
                if (std::chrono::steady_clock::now() >= next_keeping && !keeping) {
                    // Moved on before the pass begins, so a pass that fails is tried again a day
                    // later, not at the next upkeep.
                    next_keeping = std::chrono::steady_clock::now() + keep_entries_every;
                    // The last pass has cleared keeping, so this join is short. It is needed
                    // because assigning to a std::thread that is still joinable terminates the
                    // process.
                    if (keeper.joinable()) keeper.join();
                    keeping = true;
                    keeper = std::thread([this] {
                        try {
                            storage->keep_entries(services->clock(), settings.keep_entries, settings.keep_days,
                                                  [this] { return stop_keeping.load(); });
                        } catch (const std::exception& e) {
                            ops->database_failed("keep_entries", e.what());
                        }
                        // Reached after a failure too; were it left true, no later pass would
                        // start.
                        keeping = false;
                    });
                }
            } catch (const std::exception& e) {
                ops->database_failed("upkeep", e.what());
            }
            schedule_upkeep(upkeep_every);
        });
    }
};

BoardServer::BoardServer(const BoardOptions& options) : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.options = options;
    // Parsed before anything is made, so that a mistyped address leaves no folder, secret or
    // process behind.
    const tcp::endpoint at = parse_listen(options.listen);

    raise_descriptor_limit();
    tune_allocator();
    // Before any thread: the workers' process is a fork of this one.
    WorkerLimits limits;
    limits.workers = options.workers > 0 ? options.workers : static_cast<int>(processors());
    // 0 is a queue length of its own here, so only a negative option means the default; for
    // workers, 0 already means one per processor.
    limits.queue = options.queue >= 0 ? options.queue : default_queue_per_worker * limits.workers;
    if (options.max_ticks > 0) limits.max_ticks = options.max_ticks;
    limits.cpu_seconds = options.worker_cpu_seconds;
    limits.memory_mb = options.worker_memory_mb;
    limits.wall_seconds = options.worker_wall_seconds;
    p.workers = std::make_unique<VerifyingWorkers>(limits);

    const std::string data = data_folder(options);
    // The secret and the SQLite file go into this folder by default, so it must exist before
    // either is opened.
    make_private_folder(data);
    const std::string secret = load_or_create_secret(options.secret_file.empty() ? data + "/secret" : options.secret_file);
    p.tickets = std::make_unique<TicketSigner>(secret);
    p.daily = std::make_unique<DailySecond>(secret);

    const int threads =
        options.threads > 0 ? options.threads : std::max(min_default_threads, static_cast<int>(processors()));
    p.threads = threads;
    p.storage = open_storage(options.db.empty() ? data + "/board.sqlite" : options.db, threads + 2);
    p.ops = std::make_unique<Operations>(server_log(), *p.storage, *p.workers);

    p.settings.play_time_scale = options.play_time_scale;
    p.settings.keep_replays = options.keep_replays;
    p.settings.keep_entries = options.keep_entries;
    p.settings.keep_days = options.keep_days;
    p.settings.web_dir = options.web_dir;
    p.settings.metrics = options.metrics;
    p.settings.tickets_per_hour = options.tickets_per_hour;
    // Added to each reading of the services' clock below: an offset of 60 s puts the server 60000
    // ms ahead of the real time.
    const int64_t clock_offset_ms = options.clock_offset_s * 1000;
    p.settings.public_url = options.public_url;
    if (options.kept_pictures > 0) {
        p.settings.pictures_dir = data + "/pictures";
        p.settings.kept_pictures = options.kept_pictures;
    }
    p.io = std::make_unique<asio::io_context>(threads);
    asio::io_context& io = *p.io;
    p.services =
        std::make_unique<Services>(Services{*p.storage, *p.workers, *p.tickets, *p.daily, p.settings,
                                            [&io](std::function<void()> work) { asio::post(io, std::move(work)); },
                                            [clock_offset_ms] { return now_ms() + clock_offset_ms; }, p.ops.get()});
    p.routes = std::make_unique<Routes>(*p.services);
    p.rate = std::make_unique<RateLimiter>(options.rate, options.burst);
    HttpLimits http_limits;
    http_limits.request_timeout_ms = options.request_timeout_ms;
    http_limits.max_connections = options.max_connections;
    http_limits.connections_per_address = options.connections_per_address;
    // The cast comes before the shift, so that the product is computed as a size_t: 64 MB becomes
    // 67108864 bytes.
    http_limits.body_memory_bytes = static_cast<size_t>(options.body_memory_mb) << 20;
    // Parsing and printing again gives the address one spelling: "0:0:0:0:0:0:0:1" becomes "::1".
    // Text that is not an address throws here, at the start.
    http_limits.trusted_proxy = options.proxy.empty() ? "" : asio::ip::make_address(options.proxy).to_string();
    try {
        p.http = std::make_unique<HttpServer>(io, at, http_limits, *p.routes, *p.rate);
    } catch (const boost::system::system_error& e) {
        throw std::runtime_error("cannot listen on " + options.listen + ": " + e.code().message());
    }
    Operations& ops = *p.ops;
    p.http->observe([&ops](const Exchange& x) { ops.observe(x); });
    if (!options.metrics_listen.empty()) {
        const tcp::endpoint metrics_at = parse_listen(options.metrics_listen, "--metrics-listen");
        p.ops_routes = std::make_unique<OperationsRoutes>(ops);
        // The operator's own address: its scrapes are not held to the
        // clients' rate.
        p.ops_rate = std::make_unique<RateLimiter>(1e6, 1e6);
        try {
            p.ops_http = std::make_unique<HttpServer>(io, metrics_at, HttpLimits{}, *p.ops_routes, *p.ops_rate);
        } catch (const boost::system::system_error& e) {
            throw std::runtime_error("cannot listen on " + options.metrics_listen + ": " + e.code().message());
        }
        p.ops_http->observe([&ops](const Exchange& x) { ops.observe(x); });
    }
    HttpServer* main_http = p.http.get();
    // Null without --metrics-listen, which the count below allows for. Both pointers are plain, as
    // Parts owns the servers.
    HttpServer* ops_http = p.ops_http.get();
    ops.count_connections(
        [main_http, ops_http] { return main_http->connections() + (ops_http ? ops_http->connections() : 0); });
    p.upkeep = std::make_unique<asio::steady_timer>(io);
    p.log_tick = std::make_unique<asio::steady_timer>(io);
}

BoardServer::~BoardServer() {
    Parts& p = *parts_;
    // The io_context goes before the objects its pending work refers to.
    if (p.http) p.http->release();
    if (p.ops_http) p.ops_http->release();
    p.upkeep.reset();
    p.log_tick.reset();
    // The pass asks for this flag through the function given to keep_entries, so the join need not
    // wait for a whole pass over the board. The storage and operations it uses are still alive
    // here, being destroyed later with Parts.
    p.stop_keeping = true;
    if (p.keeper.joinable()) p.keeper.join();
    p.workers.reset();
    p.io.reset();
    p.http.reset();
    p.ops_http.reset();
}

std::string BoardServer::address() const { return endpoint_text(parts_->http->local_endpoint()); }

int BoardServer::run() {
    Parts& p = *parts_;
    asio::io_context& io = *p.io;
    // The stop is posted, so it happens on a thread that runs io and not inside the workers'
    // callback. It stops at once, without waiting for connections, and status 1 sets it apart from
    // a stop by signal, which leaves 0.
    p.workers->on_lost([&] {
        asio::post(io, [&] {
            p.ops->log().event("workers_lost", {{"action", "stopping"}});
            p.stop_reason = "workers_lost";
            p.status = 1;
            io.stop();
        });
    });

    asio::signal_set signals(io, SIGINT, SIGTERM);
    asio::steady_timer drain(io);
    const auto stop_at = std::make_shared<std::chrono::steady_clock::time_point>();
    // Stops io once the main server has no connections or the grace is over, and otherwise looks
    // again in 50 ms, about 100 times at most in 5 s. The handlers hold this function and the
    // timer by reference, which works because run() joins the threads before its locals go.
    std::function<void()> wait_for_connections = [&] {
        if (p.http->connections() == 0 || std::chrono::steady_clock::now() >= *stop_at) return io.stop();
        drain.expires_after(std::chrono::milliseconds(50));
        drain.async_wait([&](boost::system::error_code) { wait_for_connections(); });
    };
    signals.async_wait([&](boost::system::error_code ec, int signal) {
        if (ec) return;
        p.stop_reason = signal == SIGINT ? "SIGINT" : "SIGTERM";
        p.http->stop();
        if (p.ops_http) p.ops_http->stop();
        // The cancelled waits end with an error, so neither timer arms itself again during the
        // grace.
        p.upkeep->cancel();
        p.log_tick->cancel();
        *stop_at = std::chrono::steady_clock::now() + stop_grace;
        wait_for_connections();
    });

    p.http->start();
    if (p.ops_http) p.ops_http->start();
    // No delay for the first upkeep: it runs as soon as a thread enters io.run().
    p.schedule_upkeep(std::chrono::seconds(0));
    p.schedule_log_tick();
    p.ops->log().event("start", p.settings_in_force());
    // For scripts and tests that start it on port 0: the address, one line.
    std::cout << "listening on " << address() << std::endl;

    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread serves as well: with 4 threads, 3 are started here.
    for (int i = 1; i < p.threads; ++i) threads.emplace_back([&io] { io.run(); });
    io.run();
    for (auto& t : threads) t.join();
    // Flushed after the joins, when no handler is left to add to the counts, so that the stop
    // event comes after them.
    p.ops->log().flush();
    p.ops->log().event("stop", {{"reason", p.stop_reason}, {"status", std::to_string(p.status.load())}});
    return p.status;
}

}  // namespace board
