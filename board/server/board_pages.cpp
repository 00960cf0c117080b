#include "board/server/board_pages.h"

#include <charconv>

#include "board/server/api.h"
#include "board/server/dates.h"
#include "board/server/limits.h"
#include "board/server/names.h"
#include "board/server/watching.h"

namespace board {

namespace {

constexpr int page_rows = max_board_limit;

constexpr const char* style = R"css(
body { background: #000; color: #aaa; font: 16px/1.4 monospace; margin: 1em auto; max-width: 60em; padding: 0 1em; }
h1 { color: #ff5; font-size: 1.6em; } h2 { color: #5ff; font-size: 1.2em; margin-top: 1.5em; }
a { color: #5f5; } table { border-collapse: collapse; width: 100%; }
th, td { padding: 0.1em 0.6em; text-align: right; } th { color: #fff; border-bottom: 1px solid #555; }
td.name, th.name { text-align: left; white-space: pre; } nav a { margin-right: 1em; }
)css";

std::string page(const std::string& title, const std::string& today, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" + title +
           "</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>TOVLAK board</h1>\n"
           "<nav><a href=\"/board\">All time</a><a href=\"/board/daily/" + today + "\">Today</a></nav>\n" +
           body + "</body>\n</html>\n";
}

Response html(std::string body) {
    Response r;
    r.content_type = "text/html; charset=utf-8";
    r.body = std::move(body);
    r.headers.emplace_back("Cache-Control", "no-cache");
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
                           "frame-ancestors 'none'");
    return r;
}

std::string table(const std::vector<BoardEntry>& entries, bool with_games, int64_t now) {
    if (entries.empty()) return "<p>No games yet.</p>\n";
    std::string out = "<table>\n<tr><th>Rank</th><th class=\"name\">Name</th><th>Score</th><th>Level</th>"
                      "<th>Columns</th><th>Date</th>";
    if (with_games) out += "<th>Game</th>";
    out += "</tr>\n";
    for (const BoardEntry& e : entries) {
        const std::string when = iso8601(e.posted_ms);
        out += "<tr><td>" + std::to_string(e.rank) + "</td><td class=\"name\">" + name_html(e.name) + "</td><td>" +
               std::to_string(e.score) + "</td><td>" + std::to_string(e.level) + "</td><td>" +
               std::to_string(e.columns) + "</td><td>" + when.substr(0, 10) + " " + when.substr(11, 5) + "</td>";
        if (with_games) {
            out += "<td>";
            if (e.has_recording && may_watch(e.day, now))
                out += "<a href=\"/?replay=/api/games/" + std::to_string(e.id) + "/replay\">watch</a>";
            out += "</td>";
        }
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

int64_t offset_of(const Request& request) {
    const auto v = query_value(request.query, "offset");
    int64_t offset = 0;
    if (v && std::from_chars(v->data(), v->data() + v->size(), offset).ec == std::errc() && offset > 0)
        return std::min(offset, max_board_offset);
    return 0;
}

std::string pager(const std::string& base, int64_t offset, size_t shown) {
    std::string out;
    if (offset > 0)
        out += "<a href=\"" + base + "?offset=" + std::to_string(std::max<int64_t>(0, offset - page_rows)) + "\">previous</a> ";
    if (shown == static_cast<size_t>(page_rows))
        out += "<a href=\"" + base + "?offset=" + std::to_string(offset + page_rows) + "\">next</a>";
    return out.empty() ? "" : "<p>" + out + "</p>\n";
}

}  // namespace

Response all_time_page(const Request& request, Services& s) {
    const bool games = !s.settings.web_dir.empty();
    const int64_t offset = offset_of(request);
    const auto all = s.storage.board("", offset, page_rows, games);
    const std::string today = day_of(s.clock());
    std::string body = "<h2>All time</h2>\n" + table(all, games, s.clock()) + pager("/board", offset, all.size());
    body += "<h2>Today, " + today + "</h2>\n" + table(s.storage.board(today, 0, page_rows, games), games, s.clock());
    body += "<h2>Past days</h2>\n<ul>\n";
    for (const std::string& day : s.storage.days(board_page_days))
        if (day != today) body += "<li><a href=\"/board/daily/" + day + "\">" + day + "</a></li>\n";
    body += "</ul>\n";
    return html(page("TOVLAK board", today, body));
}

Response daily_page(const Request& request, Services& s, const std::string& day) {
    const int64_t offset = offset_of(request);
    const bool games = !s.settings.web_dir.empty();
    const auto entries = s.storage.board(day, offset, page_rows, games);
    const std::string body = "<h2>Daily challenge, " + day + "</h2>\n" + table(entries, games, s.clock()) +
                             pager("/board/daily/" + day, offset, entries.size());
    return html(page("TOVLAK board: " + day, day_of(s.clock()), body));
}

}  // namespace board
