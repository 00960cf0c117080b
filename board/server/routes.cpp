/*
 * Takes each request to the function that answers it, by exact path or by prefix, and turns what
 * that function throws into a failure response. A posted game leaves first, with the responder;
 * then the operations may answer, and the rest goes through answer, which returns its response for
 * handle to send. The tests in answer run from the special to the general, so their order is part
 * of the routing.
 */
#include "board/server/routes.h"

#include <filesystem>
#include <iostream>

#include "board/server/api.h"
#include "board/server/board_pages.h"
#include "board/server/dates.h"
#include "board/server/failure_response.h"
#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/operations.h"

namespace board {

namespace {
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The Allow header repeats the methods named in the message, as HTTP asks of a 405 answer.
Response wrong_method(const char* allowed) {
    Response r = error_response(Reason::not_allowed, std::string("this address takes ") + allowed + " only");
    r.headers.emplace_back("Allow", allowed);
    return r;
}

bool is_read(const std::string& method) { return method == "GET" || method == "HEAD"; }
}  // namespace

// web_ and screens_ stay null when their folder is not set, and answer reads that as the feature
// being off. The services are held by reference and must outlive the routes.
Routes::Routes(Services& services) : s_(services) {
    if (!s_.settings.web_dir.empty()) web_ = std::make_unique<WebFolder>(s_.settings.web_dir);
    if (!s_.settings.pictures_dir.empty())
        screens_ =
            std::make_unique<LastScreens>(s_.settings.pictures_dir, std::filesystem::read_symlink("/proc/self/exe"),
                                          s_.workers.limits(), s_.settings.kept_pictures);
}

size_t Routes::body_limit(const std::string& method, const std::string& path) const {
    if (method != "POST") return 0;
    return path == "/api/games" ? max_game_body_bytes : max_small_body_bytes;
}

// submit_game takes the responder over and answers through it, so nothing may respond here after
// that return.
void Routes::handle(Request request, Responder respond) {
    if (request.path == "/api/games" && request.method == "POST") return submit_game(request, s_, std::move(respond));
    if (s_.operations)
        if (auto r = s_.operations->answer(request, s_.settings.metrics)) return respond(std::move(*r));
    try {
        respond(answer(request));
    } catch (const std::exception& e) {
        respond(failure_response(e, s_.operations, route_of(request.path)));
    }
}

Response Routes::answer(const Request& r) {
    const std::string& p = r.path;
    // Must stand before the "/api/" block, which refuses every method but GET and HEAD.
    if (p == "/api/tickets") return r.method == "POST" ? issue_ticket(r, s_) : wrong_method("POST");
    if (p == "/api/games") return wrong_method("POST");
    if (starts_with(p, "/api/")) {
        if (!is_read(r.method)) return wrong_method("GET, HEAD");
        if (p == "/api/boards/all") return read_board(r, s_, "");
        if (starts_with(p, "/api/boards/daily/")) {
            // 18 is the length of "/api/boards/daily/"; what follows has to be a date that
            // day_start_seconds can read.
            const std::string day = p.substr(18);
            if (!day_start_seconds(day))
                return error_response(Reason::malformed, "a daily board is named by its date, YYYY-MM-DD");
            return read_board(r, s_, day);
        }
        // Comes before the plain game address, which would take "42/replay" for an id. The prefix
        // has 11 characters and the ending 7, so a size above 18 leaves at least one for the id:
        // "/api/games/42/replay" has 20, and substr(11, 2) is "42".
        if (starts_with(p, "/api/games/") && p.size() > 18 && p.compare(p.size() - 7, 7, "/replay") == 0) {
            const auto id = parse_entry_id(p.substr(11, p.size() - 18));
            if (!id) return error_response(Reason::not_found, "no such game");
            return download_replay(s_, *id);
        }
        if (starts_with(p, "/api/games/")) {
            const auto id = parse_entry_id(p.substr(11));
            if (!id) return error_response(Reason::not_found, "no such game");
            return read_entry(s_, *id);
        }
        return error_response(Reason::not_found, "no such address in the API");
    }
    if (!is_read(r.method)) return wrong_method("GET, HEAD");
    if (p == "/board" || p == "/board/") return all_time_page(r, s_);
    if (starts_with(p, "/board/daily/")) {
        const std::string day = p.substr(13);
        if (!day_start_seconds(day)) return error_response(Reason::not_found, "no such day");
        return daily_page(r, s_, day);
    }
    if (p == "/board/search") return search_page(r, s_);
    if (starts_with(p, "/board/player/")) return player_page(p.substr(14), s_);
    if (starts_with(p, "/board/game/")) {
        const std::string rest = p.substr(12);
        // "42.png" asks for the picture of entry 42 and "42" for its page. The size test leaves a
        // bare ".png" to fail as an id.
        const bool png = rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".png") == 0;
        const auto id = parse_entry_id(png ? rest.substr(0, rest.size() - 4) : rest);
        if (!id) return error_response(Reason::not_found, "no such game");
        return png ? entry_picture(*id, s_, screens_.get()) : entry_page(*id, s_, screens_.get());
    }
    // With a web folder every path left over is its own, "/" included; the redirect to /board is
    // for a server without one.
    if (web_) return web_->serve(p);
    if (p == "/") {
        Response moved;
        moved.status = 302;
        moved.content_type = "text/plain; charset=utf-8";
        moved.body = "See /board\n";
        moved.headers.emplace_back("Location", "/board");
        return moved;
    }
    return error_response(Reason::not_found, "no such page");
}

}  // namespace board
