/*
 * Builds the HTML of the board's pages: the frame around each page, the table of entries, the
 * addresses that links use, and the response headers. A page's body is made first, for instance
 * with entries_table, then wrapped by page_html and handed to html_response. Escaping happens
 * where text is put into markup: titles and meta values go through html_text, while bodies and
 * captions are inserted as they come and must already be HTML. The stylesheet picks out table
 * cells by position, so it and entries_table have to change together.
 */
#include "board/server/page_html.h"

#include "board/server/dates.h"
#include "board/server/names.h"
#include "board/server/watching.h"

namespace board {

namespace {

// Columns of class "wide" (and a board's fourth to sixth) show from 40em
// on; below, the entry's page shows them. On a touch screen (or a narrow one) every link is a finger tall.
constexpr const char* style = R"css(
body { background: #000; color: #aaa; font: 16px/1.4 monospace; margin: 1em auto; max-width: 60em; padding: 0 0.5em; }
h1 { color: #ff5; font-size: 1.6em; margin: 0.3em 0; } h2 { color: #5ff; font-size: 1.2em; margin-top: 1.5em; }
a { color: #5f5; } table { border-collapse: collapse; width: 100%; } caption { text-align: left; color: #5ff; }
th, td { padding: 0.1em 0.5em; text-align: right; vertical-align: top; } th { color: #fff; border-bottom: 1px solid #555; }
.name, .board td:nth-child(2) { text-align: left; white-space: pre-wrap; overflow-wrap: anywhere; } tr.marked td { background: #335; color: #ff5; }
nav a, p.pager a { margin-right: 1em; } ul.days { padding-left: 1.5em; } ul.days li { display: inline-block; margin-right: 1em; }
form { margin: 1em 0; } input { font: inherit; max-width: 100%; } img { max-width: 100%; height: auto; image-rendering: pixelated; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: 0.2em 1em; } dd { margin: 0; overflow-wrap: anywhere; }
p.share { overflow-wrap: anywhere; }
@media (max-width: 40em) {
  body { font-size: 14px; } .wide, .board td:nth-child(n+4):nth-child(-n+6) { display: none; }
  th, td { padding: 0.1em 0.25em; }
}
@media (pointer: coarse), (max-width: 40em) {
  a, input, button { min-height: 44px; box-sizing: border-box; } a { display: inline-flex; align-items: center; }
}
)css";

}  // namespace

// Covers both quote characters as well, so the result fits in element text and in quoted
// attributes. It works in one pass, character by character, so the ampersand of an entity just
// written is not escaped again; calling it twice on the same text would do that.
std::string html_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Puts a comma between groups of three digits and adds the sign last, so it is never counted as a
// digit: -1234 becomes "-1,234".
std::string grouped(int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 1234567 that
        // is before index 1 (6 left) and index 4 (3 left), giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

// Escapes what comes from head, but puts today and body in unchanged: today must be fit for an
// address and body must be finished HTML.
std::string page_html(const PageHead& head, const std::string& today, const std::string& body) {
    std::string meta;
    auto property = [&](const char* name, const std::string& value) {
        meta += std::string("<meta property=\"") + name + "\" content=\"" + html_text(value) + "\">\n";
    };
    // The description switches on all the sharing tags; without one, even a given address or image
    // produces none.
    if (!head.description.empty()) {
        meta += "<meta name=\"description\" content=\"" + html_text(head.description) + "\">\n";
        property("og:type", "website");
        property("og:site_name", "TOVLAK board");
        property("og:title", head.title);
        property("og:description", head.description);
        if (!head.address.empty()) property("og:url", head.address);
        if (!head.image.empty()) {
            property("og:image", head.image);
            property("og:image:type", "image/png");
            // A width of 0 leaves both sizes out.
            if (head.image_width > 0) {
                property("og:image:width", std::to_string(head.image_width));
                property("og:image:height", std::to_string(head.image_height));
            }
            meta += "<meta name=\"twitter:card\" content=\"summary_large_image\">\n";
        }
    }
    // A page with a head image also names an empty data: icon, which only the policy of
    // html_response with with_images set allows.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           html_text(head.title) + "</title>\n" + meta +
           (head.image.empty() ? "" : "<link rel=\"icon\" href=\"data:,\">\n") + "<style>" + style +
           "</style>\n</head>\n<body>\n<header>\n<h1>TOVLAK board</h1>\n<nav aria-label=\"Boards\">"
           "<a href=\"/board\">All time</a><a href=\"/board/daily/" +
           today +
           "\">Today</a>"
           "<a href=\"/board/search\">Find a player</a></nav>\n</header>\n<main>\n" +
           body + "</main>\n</body>\n</html>\n";
}

std::string page_html(const std::string& title, const std::string& today, const std::string& body) {
    PageHead head;
    head.title = title;
    return page_html(head, today, body);
}

Response html_response(std::string body, bool with_images) {
    Response r;
    r.content_type = "text/html; charset=utf-8";
    r.body = std::move(body);
    // A browser may store the page but must ask again before reusing it, so new scores are not
    // hidden by an old copy.
    r.headers.emplace_back("Cache-Control", "no-cache");
    // The forms send to the board's own pages only. Pictures are let in only
    // where a page shows one, which names an empty icon (else the browser
    // asks for /favicon.ico).
    r.headers.emplace_back("Content-Security-Policy",
                           std::string("default-src 'none'; style-src 'unsafe-inline'; ") +
                               (with_images ? "img-src 'self' data:; " : "") +
                               "base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
    return r;
}

// A daily entry's recording (and its last screen, which shows the day's
// pieces) is shown only once the day's game can no longer be played.
bool recording_shown(const BoardEntry& entry, const Services& services) {
    // The time is read from services.clock() at each call, so the answer for one entry can change
    // from one request to the next.
    return entry.has_recording && may_watch(entry.day, services.clock());
}

bool show_watch_link(const BoardEntry& entry, const Services& services) {
    // The link leads to the game's browser page at /, which is served only when a web folder is
    // set.
    return !services.settings.web_dir.empty() && recording_shown(entry, services);
}

std::string watch_address(int64_t id) { return "/?replay=/api/games/" + std::to_string(id) + "/replay"; }
std::string entry_address(int64_t id) { return "/board/game/" + std::to_string(id); }

// Percent-encodes the name byte by byte, leaving only the characters that URLs reserve for no
// purpose. A '/' becomes %2F, so the name stays one path segment, and a two-byte UTF-8 letter
// becomes two escapes, such as %C3%A9. The result holds no quotes or ampersands and can go
// straight into an href.
std::string player_address(const std::string& name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "/board/player/";
    // The byte has to be unsigned: with a signed char, one above 127 would give a negative index
    // into hex.
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The row whose id equals marked is highlighted; if none matches, the table is simply unmarked.
// The caption is inserted as HTML, so the caller escapes it.
std::string entries_table(const std::vector<BoardEntry>& entries, const Services& s, int64_t marked,
                          const std::string& caption) {
    if (entries.empty()) return "<p>No games yet.</p>\n";
    // A board's rows are the bulk of its pages: their cells are styled by
    // their place in the row, not by classes of their own.
    std::string out = "<table class=\"board\">\n";
    if (!caption.empty()) out += "<caption>" + caption + "</caption>\n";
    // The stylesheet aligns the second cell left and hides the fourth to sixth on narrow screens,
    // so moving or adding a column means changing its nth-child rules.
    out +=
        "<thead><tr><th scope=\"col\">Rank</th><th scope=\"col\" class=\"name\">Name</th><th scope=\"col\">Score</th>"
        "<th scope=\"col\" class=\"wide\">Level</th><th scope=\"col\" class=\"wide\">Columns</th>"
        "<th scope=\"col\" class=\"wide\">Date</th><th scope=\"col\">Game</th></tr></thead>\n<tbody>\n";
    for (const BoardEntry& e : entries) {
        const std::string id = std::to_string(e.id), when = iso8601(e.posted_ms);
        out += "<tr id=\"entry-" + id + "\"";
        if (e.id == marked) out += " class=\"marked\" aria-current=\"true\"";
        // The two slices of the ISO time are the date (10 characters) and, past the separator,
        // hours and minutes (5 characters).
        out += "><td>" + std::to_string(e.rank) + "</td><td><a href=\"" + player_address(e.name) + "\">" +
               name_html(e.name) + "</a></td><td>" + std::to_string(e.score) + "</td><td>" + std::to_string(e.level) +
               "</td><td>" + std::to_string(e.columns) + "</td><td>" + when.substr(0, 10) + " " + when.substr(11, 5) +
               "</td><td>";
        // Being "wide", this link is hidden on narrow screens; the link to the entry's own page
        // stays in each row.
        if (show_watch_link(e, s)) out += "<a class=\"wide\" href=\"" + watch_address(e.id) + "\">watch</a> ";
        out += "<a href=\"" + entry_address(e.id) + "\">game</a></td></tr>\n";
    }
    return out + "</tbody>\n</table>\n";
}

}  // namespace board
