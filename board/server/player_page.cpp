// /board/player/NAME: a player's best on each board with its rank, and the
// player's last games. A name is its claim: the page of "alice" is Alice's.

#include "board/server/board_pages.h"
#include "board/server/dates.h"
#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/names.h"
#include "board/server/page_html.h"

namespace board {

namespace {

// A path's percent-encoding undone; nullopt for a broken one.
std::optional<std::string> percent_decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        auto digit = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // Both digits must lie inside the text: in "a%4" the sign is at 1 and the size is 3, so 1
        // + 2 >= 3 gives nullopt before text[3] is read as a digit. "%41" gives 4 * 16 + 1 = 65,
        // the letter A. A plus sign is not an escape here and stays as it is.
        if (i + 2 >= text.size() || digit(text[i + 1]) < 0 || digit(text[i + 2]) < 0) return std::nullopt;
        out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
        i += 2;
    }
    return out;
}

// The rank as a link to its board, where the entry parameter names the row to find. An empty day
// stands for the all-time board.
std::string board_link(const std::string& day, int64_t id, int64_t rank) {
    const std::string base = day.empty() ? "/board" : "/board/daily/" + day;
    return "<a href=\"" + base + "?entry=" + std::to_string(id) + "\" aria-label=\"rank " + grouped(rank) + " on " +
           (day.empty() ? std::string("the all-time board") : "the daily board of " + day) + "\">" + grouped(rank) +
           "</a>";
}

// The text goes into the paragraph as HTML, so a name has to pass through name_html before it
// comes here. The status is set on the finished response.
Response not_found_page(Services& s, const std::string& text) {
    Response r = html_response(page_html("TOVLAK board: no such page", day_of(s.clock()), "<p>" + text + "</p>\n"));
    r.status = 404;
    return r;
}

}  // namespace

// The name in the address only serves to find the claim; the heading and the title take the
// spelling of the first game in the record. So two spellings with one claim give the same page.
Response player_page(const std::string& encoded_name, Services& s) {
    const auto name = percent_decoded(encoded_name);
    // The order matters: *name may be read only once decoding has succeeded. An empty answer from
    // name_problem means the name is accepted.
    if (!name || !name_problem(*name).empty()) return not_found_page(s, "No player has that name.");
    const std::string claim = name_claim(*name);
    const PlayerRecord record = s.storage.player_record(claim, player_page_games, player_page_days);
    const auto& games = record.games;
    // This return also guards the games.front() calls below, which need at least one game.
    if (games.empty()) return not_found_page(s, "No game of " + name_html(*name) + " is on the board.");
    const std::string shown = name_html(games.front().name);

    std::string body =
        "<h2>" + shown +
        "</h2>\n<table>\n<caption>Best on each board</caption>\n<thead><tr>"
        "<th scope=\"col\" class=\"name\">Board</th><th scope=\"col\">Score</th><th scope=\"col\">Rank</th>"
        "<th scope=\"col\" class=\"wide\">Level</th><th scope=\"col\">Game</th></tr></thead>\n<tbody>\n";
    // One row for each board the record lists. The size is that board's number of entries, for the
    // "of" after the rank.
    for (const auto& [day, e, size] : record.bests) {
        body += "<tr><th scope=\"row\" class=\"name\">" +
                (day.empty() ? std::string("All time") : "<a href=\"/board/daily/" + day + "\">Daily " + day + "</a>") +
                "</th><td>" + std::to_string(e.score) + "</td><td>" + board_link(day, e.id, e.rank) + " of " +
                grouped(size) + "</td><td class=\"wide\">" + std::to_string(e.level) + "</td><td><a href=\"" +
                entry_address(e.id) + "\" aria-label=\"game " + std::to_string(e.id) +
                ", its page\">game</a></td></tr>\n";
    }
    body +=
        "</tbody>\n</table>\n<table>\n<caption>Last games</caption>\n<thead><tr><th scope=\"col\">Date</th>"
        "<th scope=\"col\">Score</th><th scope=\"col\">Level</th><th scope=\"col\" class=\"wide\">Board</th>"
        "<th scope=\"col\">Game</th></tr></thead>\n<tbody>\n";
    for (const BoardEntry& e : games) {
        const std::string when = iso8601(e.posted_ms), id = std::to_string(e.id);
        // Cuts by position in the ISO form: of 2025-03-09T14:05:00Z, the 10 characters from 0 are
        // the date and the 5 from 11 are 14:05. The time is in a wide column's class, so a narrow
        // screen keeps the date alone.
        body += "<tr><td>" + when.substr(0, 10) + "<span class=\"wide\"> " + when.substr(11, 5) + "</span></td><td>" +
                std::to_string(e.score) + "</td><td>" + std::to_string(e.level) + "</td><td class=\"wide\">" +
                (e.day.empty() ? "all time" : "daily " + e.day) + "</td><td>";
        if (show_watch_link(e, s))
            body += "<a href=\"" + watch_address(e.id) + "\" aria-label=\"watch game " + id + "\">watch</a> ";
        body += "<a href=\"" + entry_address(e.id) + "\" aria-label=\"game " + id + ", its page\">game</a></td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
    return html_response(page_html("TOVLAK board: " + games.front().name, day_of(s.clock()), body));
}

}  // namespace board
