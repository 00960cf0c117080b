// The board behind Debian's nginx, configured by the file the package
// ships (data/nginx/): TLS with a certificate of a private authority, the
// page and the API through it, a long game posted by the window's client
// over https with the authority's file, the board's own refusals passed
// on, the client that nginx names in X-Forwarded-For taken through --proxy
// (and one a client names itself not), /metrics kept off it, plain HTTP
// sent to https.

#include <gtest/gtest.h>

#include <regex>

#include "board_fixture.h"
#include "board_log_lines.h"
#include "nginx_fixture.h"
#include "program/board_client/api.h"
#include "program/board_client/http.h"

namespace {

using namespace board_test;
using test_files::ScratchDir;
namespace client = tovlak::board_client;

// The shipped configuration with this test's addresses and certificate:
// each line replaced must be there as shipped.
std::string configured(const Nginx& nginx, int https_port, int http_port, int board_port) {
    std::string conf = test_files::read_file(test_files::source_path("data/nginx/tovlak-board-nginx.conf"));
    const std::pair<std::string, std::string> changes[] = {
        {"listen 203.0.113.10:443 ssl http2;", "listen 127.0.0.1:" + std::to_string(https_port) + " ssl http2;"},
        {"listen 203.0.113.10:80;", "listen 127.0.0.1:" + std::to_string(http_port) + ";"},
        {"/etc/ssl/certs/board.example.org.pem", nginx.certificate().string()},
        {"/etc/ssl/private/board.example.org.key", nginx.key().string()},
        {"http://127.0.0.1:8080", "http://127.0.0.1:" + std::to_string(board_port)},
    };
    for (const auto& [from, to] : changes) {
        const size_t at = conf.find(from);
        EXPECT_NE(at, std::string::npos) << "the shipped configuration has no '" << from << "'";
        if (at != std::string::npos) conf.replace(at, from.size(), to);
    }
    // Only the IPv4 loopback here.
    return std::regex_replace(conf, std::regex(".*listen \\[2001:db8::10\\].*\n"), "");
}

TEST(BoardNginx, TheShippedConfigurationCarriesThePageTheApiAndTheWindowsGamesOverTls) {
    ScratchDir scratch("board-nginx");
    fs::create_directories(scratch / "site");
    test_files::write_file(scratch / "site/index.html", "the page of the board\n");
    BoardServer board(scratch / "data", {"--web", (scratch / "site").string(), "--proxy", "127.0.0.1",
                                         "--play-time-scale", "0", "--metrics"});
    ASSERT_GT(board.port(), 0);
    Nginx nginx;
    const int port = free_port(), plain_port = free_port();
    ASSERT_TRUE(nginx.start(configured(nginx, port, plain_port, board.port()), port));
    const std::string url = "https://127.0.0.1:" + std::to_string(port);

    client::http_start();
    auto exchange = [&](const std::string& method, const std::string& path, const std::string& body = "") {
        client::HttpRequest r;
        r.method = method;
        r.url = url + path;
        r.body = body;
        r.ca_file = nginx.ca_file().string();
        r.answer_limit = 1 << 20;
        return client::http_exchange(r);
    };

    // The certificate is checked: without its authority, nothing is sent.
    client::HttpRequest untrusted;
    untrusted.url = url + "/api/boards/all";
    const client::HttpAnswer refused_tls = client::http_exchange(untrusted);
    EXPECT_FALSE(refused_tls.reached);
    EXPECT_NE(refused_tls.error.find("certificate"), std::string::npos) << refused_tls.error;

    const client::HttpAnswer page = exchange("GET", "/");
    EXPECT_EQ(page.status, 200) << page.error;
    EXPECT_EQ(page.body, "the page of the board\n");
    EXPECT_EQ(exchange("GET", "/board").status, 200);
    EXPECT_EQ(exchange("GET", "/api/boards/all").status, 200);

    // A game as the window posts it: a ticket, then the recording, here one
    // of nearly a megabyte (keys after the game's end change nothing).
    const client::HttpAnswer ticket_answer =
        exchange("POST", "/api/tickets", client::ticket_request(client::BoardKind::all, "vga"));
    ASSERT_EQ(ticket_answer.status, 201) << ticket_answer.body << ticket_answer.error;
    client::Ticket ticket;
    std::string error;
    ASSERT_TRUE(client::parse_ticket(ticket_answer.body, ticket, error)) << error;
    ReplayFile game = made_game(ticket.calendar, 1);
    while (text_of(game).size() < 900'000)
        for (int i = 0; i < 1000; ++i) game.keys.push_back({game.keys.back().call_index + 50, 13});
    const client::HttpAnswer posted = exchange(
        "POST", "/api/games", client::game_post(ticket.token, {.name = "NGINX"}, player_key(1), text_of(game)));
    ASSERT_EQ(posted.status, 201) << posted.body << posted.error;
    client::PostedGame standing;
    ASSERT_TRUE(client::parse_posted_game(posted.body, standing, error)) << error;
    EXPECT_EQ(standing.rank_all, 1);
    const client::HttpAnswer replay = exchange("GET", "/api/games/" + standing.id + "/replay");
    EXPECT_EQ(replay.status, 200);

    // Past the board's own limit, its own answer comes back, not nginx's.
    const client::HttpAnswer too_large =
        exchange("POST", "/api/games",
                 client::game_post(ticket.token, {.name = "NGINX"}, player_key(1), std::string(1'100'000, '#')));
    EXPECT_EQ(too_large.status, 413);
    EXPECT_EQ(client::error_reason(too_large.body), "too_large") << too_large.body;

    // The client nginx names is the one the board counts and logs; one a
    // client names itself is not.
    const auto from_another = test_files::run_command(
        "curl -s -o /dev/null -w '%{http_code}' --interface 127.0.0.3 --cacert " + test_files::quoted(nginx.ca_file()) +
        " -H 'X-Forwarded-For: 198.51.100.1' " + url + "/api/boards/daily/2024-02-30 2>&1");
    EXPECT_EQ(from_another.output, "400") << "curl (scripts/deps/test.list): " << from_another.output;

    // The metrics are the operator's, not the public's.
    EXPECT_EQ(exchange("GET", "/metrics").status, 404);
    EXPECT_EQ(get(board.port(), "/metrics").status, 200);
    // Plain HTTP sends to the encrypted address.
    const HttpReply plain = get(plain_port, "/board");
    EXPECT_EQ(plain.status, 301);
    EXPECT_EQ(plain.header("Location"), "https://127.0.0.1/board");

    EXPECT_EQ(board.stop(), 0);
    bool seen = false;
    for (const auto& line : parse_log(board.log())) {
        if (line.count("event") && line.at("event") == "refused" && line.at("path") == "/api/boards/daily/2024-02-30") {
            EXPECT_EQ(line.at("client"), "127.0.0.3");
            seen = true;
        }
        if (line.count("event") && line.at("event") == "game_accepted") {
            EXPECT_EQ(line.at("client"), "127.0.0.1");
        }
    }
    EXPECT_TRUE(seen) << board.log();
}

}  // namespace
