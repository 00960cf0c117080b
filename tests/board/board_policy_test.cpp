// What keeps the board's answers from being framed, sniffed or run as
// something else: the security headers on every path it serves, the page's
// policy admitting its own inline style by its hash only, and the web
// folder serving no dotfile.

#include <gtest/gtest.h>

#include "board/server/crypto.h"
#include "board/server/security_headers.h"
#include "board/server/web_folder.h"
#include "board_fixture.h"

namespace {

using namespace board_test;
using test_files::ScratchDir;

TEST(BoardPolicy, ThePagesInlineBlocksAreAllowedByTheirHashesOnly) {
    const std::string page =
        "<html><head><style>body { color: red }</style><style media=\"print\">p {}</style>"
        "<script src=\"a.js\"></script><script>go()</script></head></html>";
    const std::string policy = board::site_policy(page);
    // sha256 of "body { color: red }", of "p {}" and of "go()", in base64.
    EXPECT_NE(policy.find("style-src 'self' 'sha256-kl6HQb5peP+QG0x7FWklMRxR/HYq4xozK9Oa6BWSDQA=' "
                          "'sha256-SNJDlN1Iy2mnt7DOjQIyDb2LQE6O5PQiSZomcdzawQ4='"),
              std::string::npos)
        << policy;
    EXPECT_NE(
        policy.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-5KYv+PUboo5h+0+YAtGRPbwv5d/QxzHslP4YGnUaxRw=';"),
        std::string::npos)
        << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    const std::string other = board::site_policy("");
    EXPECT_EQ(other.find("sha256"), std::string::npos) << "no file but a page has inline blocks";
}

TEST(BoardPolicy, AnswersKeepAPolicyOfTheirOwnAndGetTheRest) {
    board::Response own;
    own.headers.emplace_back("content-security-policy", "default-src 'self'");
    board::add_security_headers(own);
    board::Response plain;
    board::add_security_headers(plain);
    auto count = [](const board::Response& r, const std::string& name) {
        int n = 0;
        for (const auto& [k, v] : r.headers) n += k == name;
        return n;
    };
    EXPECT_EQ(count(own, "Content-Security-Policy"), 0);
    EXPECT_EQ(count(plain, "Content-Security-Policy"), 1);
    for (const auto* r : {&own, &plain}) {
        EXPECT_EQ(count(*r, "X-Content-Type-Options"), 1);
        EXPECT_EQ(count(*r, "Referrer-Policy"), 1);
    }
}

TEST(BoardPolicy, NoDotfileOfTheWebFolderIsServed) {
    const ScratchDir scratch("board-dotfiles");
    fs::create_directories(scratch / "site/.git");
    fs::create_directories(scratch / "site/sub");
    test_files::write_file(scratch / "site/index.html", "the page");
    test_files::write_file(scratch / "site/.hidden", "HIDDEN");
    test_files::write_file(scratch / "site/.git/config", "HIDDEN");
    test_files::write_file(scratch / "site/sub/.env", "HIDDEN");
    fs::create_symlink(scratch / "site/.hidden", scratch / "site/visible");
    const board::WebFolder web((scratch / "site").string());
    EXPECT_EQ(web.serve("/").status, 200);
    for (const char* hidden :
         {"/.hidden", "/.git/config", "/.git/", "/sub/.env", "/%2ehidden", "/sub/%2Eenv", "/visible"}) {
        const board::Response r = web.serve(hidden);
        EXPECT_EQ(r.status, 404) << hidden;
        EXPECT_EQ(r.body.find("HIDDEN"), std::string::npos) << hidden;
    }
}

// Every kind of answer of the real server: the page's files, the boards'
// pages, the API, errors and refusals.
TEST(BoardPolicy, EveryPathTheServerServesCarriesTheHeaders) {
    const ScratchDir scratch("board-headers");
    fs::create_directories(scratch / "site");
    for (const char* file :
         {"index.html", "tovlak.js", "tovlak.wasm", "tovlak-sw.js", "manifest.webmanifest", "tovlak-192.png"})
        test_files::write_file(scratch / "site" / file, "<style>p {}</style>");
    BoardServer server(scratch / "data", {"--web", (scratch / "site").string(), "--rate", "1000", "--burst", "1000"});
    struct Case {
        const char* method;
        const char* path;
        int status;
        bool site;  // the page's policy, not the inert one
    };
    const Case cases[] = {
        {"GET", "/", 200, true},
        {"GET", "/index.html", 200, true},
        {"HEAD", "/", 200, true},
        {"GET", "/tovlak.js", 200, true},
        {"GET", "/tovlak.wasm", 200, true},
        {"GET", "/tovlak-sw.js", 200, true},
        {"GET", "/manifest.webmanifest", 200, true},
        {"GET", "/tovlak-192.png", 200, true},
        {"GET", "/board", 200, false},
        {"GET", "/board/daily/2026-01-02", 200, false},
        {"GET", "/api/boards/all", 200, false},
        {"POST", "/api/tickets", 400, false},
        {"GET", "/api/games/1/replay", 404, false},
        {"GET", "/api/nothing", 404, false},
        {"GET", "/missing.js", 404, false},
        {"GET", "/.hidden", 404, false},
        {"DELETE", "/", 405, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const HttpReply r = http(server.port(), c.method, c.path, c.method == std::string("POST") ? "{}" : "",
                                 std::chrono::seconds(10));
        EXPECT_EQ(r.status, c.status) << r.body;
        const std::string policy = r.header("Content-Security-Policy");
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
        EXPECT_EQ(policy.find("script-src") != std::string::npos, c.site) << policy;
        EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(r.header("Referrer-Policy"), "no-referrer");
    }
}

}  // namespace
