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
#include <iostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "board/server/dates.h"
#include "board/server/http_server.h"
#include "board/server/rate_limit.h"
#include "board/server/routes.h"
#include "board/server/secret.h"
#include "board/server/services.h"

namespace board {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto upkeep_every = std::chrono::seconds(60);
// Connections still open at a stop get this long to finish.
constexpr auto stop_grace = std::chrono::seconds(5);

tcp::endpoint parse_listen(const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size())
        throw std::runtime_error("--listen takes ADDRESS:PORT, such as 127.0.0.1:8080");
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string port = text.substr(colon + 1);
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
        throw std::runtime_error("--listen: '" + port + "' is not a port");
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("--listen: '" + host + "' is not an IP address");
    return {address, static_cast<unsigned short>(std::stoi(port))};
}

unsigned processors() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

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

struct BoardServer::Parts {
    BoardOptions options;
    std::unique_ptr<VerifierPool> pool;
    std::unique_ptr<TicketSigner> tickets;
    std::unique_ptr<DailySecond> daily;
    std::unique_ptr<Storage> storage;
    BoardSettings settings;
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<Services> services;
    std::unique_ptr<Routes> routes;
    std::unique_ptr<RateLimiter> rate;
    std::unique_ptr<HttpServer> http;
    std::unique_ptr<asio::steady_timer> upkeep;
    std::atomic<int> status{0};

    void schedule_upkeep(std::chrono::seconds after) {
        upkeep->expires_after(after);
        upkeep->async_wait([this](boost::system::error_code ec) {
            if (ec) return;
            try {
                storage->maintain(now_ms(), settings.keep_replays);
            } catch (const std::exception& e) {
                std::cerr << "tovlak-board: upkeep: " << e.what() << "\n";
            }
            schedule_upkeep(upkeep_every);
        });
    }
};

BoardServer::BoardServer(const BoardOptions& options) : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.options = options;
    const tcp::endpoint at = parse_listen(options.listen);

    // Before any thread: the workers' process is a fork of this one.
    WorkerLimits limits;
    limits.workers = options.workers > 0 ? options.workers : static_cast<int>(processors());
    limits.queue = options.queue >= 0 ? options.queue : 32 * limits.workers;
    if (options.max_ticks > 0) limits.max_ticks = options.max_ticks;
    limits.cpu_seconds = options.worker_cpu_seconds;
    limits.memory_mb = options.worker_memory_mb;
    limits.wall_seconds = options.worker_wall_seconds;
    p.pool = std::make_unique<VerifierPool>(limits);

    const std::string data = data_folder(options);
    make_private_folder(data);
    const std::string secret = load_or_create_secret(options.secret_file.empty() ? data + "/secret" : options.secret_file);
    p.tickets = std::make_unique<TicketSigner>(secret);
    p.daily = std::make_unique<DailySecond>(secret);

    const int threads = options.threads > 0 ? options.threads : static_cast<int>(std::max(4u, processors()));
    p.storage = open_storage(options.db.empty() ? data + "/board.sqlite" : options.db, threads + 2);

    p.settings.play_time_scale = options.play_time_scale;
    p.settings.keep_replays = options.keep_replays;
    p.settings.web_dir = options.web_dir;
    p.settings.public_url = options.public_url;
    if (options.kept_pictures > 0) {
        p.settings.pictures_dir = data + "/pictures";
        p.settings.kept_pictures = options.kept_pictures;
    }
    p.io = std::make_unique<asio::io_context>(threads);
    asio::io_context& io = *p.io;
    p.services = std::make_unique<Services>(Services{*p.storage, *p.pool, *p.tickets, *p.daily, p.settings,
                                                     [&io](std::function<void()> work) { asio::post(io, std::move(work)); },
                                                     [] { return now_ms(); }});
    p.routes = std::make_unique<Routes>(*p.services);
    p.rate = std::make_unique<RateLimiter>(options.rate, options.burst);
    HttpLimits http_limits;
    http_limits.request_timeout_ms = options.request_timeout_ms;
    http_limits.max_connections = options.max_connections;
    http_limits.connections_per_address = options.connections_per_address;
    http_limits.trusted_proxy = options.proxy.empty() ? "" : asio::ip::make_address(options.proxy).to_string();
    try {
        p.http = std::make_unique<HttpServer>(io, at, http_limits, *p.routes, *p.rate);
    } catch (const boost::system::system_error& e) {
        throw std::runtime_error("cannot listen on " + options.listen + ": " + e.code().message());
    }
    p.upkeep = std::make_unique<asio::steady_timer>(io);
}

BoardServer::~BoardServer() {
    Parts& p = *parts_;
    // The io_context goes before the objects its pending work refers to.
    if (p.http) p.http->release();
    p.upkeep.reset();
    p.pool.reset();
    p.io.reset();
    p.http.reset();
}

std::string BoardServer::address() const {
    const auto at = parts_->http->local_endpoint();
    const std::string host = at.address().is_v6() ? "[" + at.address().to_string() + "]" : at.address().to_string();
    return host + ":" + std::to_string(at.port());
}

int BoardServer::run() {
    Parts& p = *parts_;
    asio::io_context& io = *p.io;
    p.pool->on_lost([&] {
        asio::post(io, [&] {
            std::cerr << "tovlak-board: the verifying workers' process has ended; stopping\n";
            p.status = 1;
            io.stop();
        });
    });

    asio::signal_set signals(io, SIGINT, SIGTERM);
    asio::steady_timer drain(io);
    const auto stop_at = std::make_shared<std::chrono::steady_clock::time_point>();
    std::function<void()> wait_for_connections = [&] {
        if (p.http->connections() == 0 || std::chrono::steady_clock::now() >= *stop_at) return io.stop();
        drain.expires_after(std::chrono::milliseconds(50));
        drain.async_wait([&](boost::system::error_code) { wait_for_connections(); });
    };
    signals.async_wait([&](boost::system::error_code ec, int) {
        if (ec) return;
        p.http->stop();
        p.upkeep->cancel();
        *stop_at = std::chrono::steady_clock::now() + stop_grace;
        wait_for_connections();
    });

    p.http->start();
    p.schedule_upkeep(std::chrono::seconds(0));
    std::cerr << "tovlak-board: serving on http://" << address() << "/ with " << p.pool->limits().workers
              << " verifying workers; " << p.storage->describe() << "\n";
    // For scripts and tests that start it on port 0: the address, one line.
    std::cout << "listening on " << address() << std::endl;

    std::vector<std::thread> threads;
    const int count = p.options.threads > 0 ? p.options.threads : static_cast<int>(std::max(4u, processors()));
    for (int i = 1; i < count; ++i) threads.emplace_back([&io] { io.run(); });
    io.run();
    for (auto& t : threads) t.join();
    return p.status;
}

}  // namespace board
