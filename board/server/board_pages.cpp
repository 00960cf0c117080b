/*
 * Builds the HTML pages for the all-time board, one day's board and the search for a player. A
 * board request that names a player or an entry is first resolved by found, which either redirects
 * to the page holding that row or leaves a note for the page to show. Otherwise page_asked reads
 * the rows from the storage and pager links to the neighbouring pages by cursor. Where a reader is
 * on a board is held in the query alone, so the pages share no state between requests.
 */
#include "board/server/board_pages.h"

#include <charconv>

#include "board/server/api.h"
#include "board/server/dates.h"
#include "board/server/limits.h"
#include "board/server/names.h"
#include "board/server/watching.h"
#include "board/server/page_html.h"

namespace board {

namespace {

// found computes offsets in multiples of this, so the reading and the redirect must use the same
// page size.
constexpr int page_rows = max_board_limit;

int64_t offset_of(const Request& request) {
    const auto v = query_value(request.query, "offset");
    int64_t offset = 0;
    // Unlike the API, a page does not refuse a bad offset: text, a negative number or one too
    // large for int64_t shows the first page, and one past the limit is cut to it.
    if (v && std::from_chars(v->data(), v->data() + v->size(), offset).ec == std::errc() && offset > 0)
        return std::min(offset, max_board_offset);
    return 0;
}

// Writes the SCORE.ID form that parse_cursor reads; the two must change together.
std::string cursor_text(const BoardEntry& e) { return std::to_string(e.score) + "." + std::to_string(e.id); }

Response see_other(const std::string& address) {
    Response r;
    // With 303 the browser fetches the new address with GET. The redirect must be checked again
    // before reuse, since an entry moves to another page as games are added.
    r.status = 303;
    r.content_type = "text/plain; charset=utf-8";
    r.body = "See " + address + "\n";
    r.headers.emplace_back("Location", address);
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

// A page of a board as the query asks: from a cursor (?after=, ?before=),
// at an offset (?offset=), or the first. One row more than shown is read
// to know whether a next page follows.
struct Page {
    std::vector<BoardEntry> entries;
    // Tells pager whether to offer a next page.
    bool more_below = false;
};

Page page_asked(const Request& request, Services& s, const std::string& day) {
    const bool recordings = !s.settings.web_dir.empty();
    Page p;
    const auto after = query_value(request.query, "after"), before = query_value(request.query, "before");
    // A valid after wins over before, and both win over an offset. A cursor that does not parse is
    // treated as absent, so a damaged link still shows a page.
    if (const auto at = after ? parse_cursor(*after) : std::nullopt) {
        p.entries = board_page(s.storage, day, BoardCursor{at->score, at->id + 1}, false, page_rows + 1, recordings);
    } else if (const auto above = before ? parse_cursor(*before) : std::nullopt) {
        p.entries = board_page(s.storage, day, *above, true, page_rows, recordings);
        // The reader came from an entry below this page, so a next page is known to exist and no
        // extra row is read. A full page returns as it is; it must not reach the pop_back below,
        // which would drop a real row.
        p.more_below = true;
        // A page above the first entry's is the first page.
        if (p.entries.size() < static_cast<size_t>(page_rows))
            p.entries = board_page(s.storage, day, 0, page_rows + 1, recordings);
        else return p;
    } else {
        p.entries = board_page(s.storage, day, offset_of(request), page_rows + 1, recordings);
    }
    // With 50 rows to a page, 51 are asked for: getting all 51 proves that a next page exists, and
    // the last is removed since it belongs there.
    p.more_below = p.entries.size() > static_cast<size_t>(page_rows);
    if (p.more_below) p.entries.pop_back();
    return p;
}

std::string pager(const std::string& base, const Page& p) {
    std::string out;
    // A first row ranked above 1 means that there are entries before it. The links name the page's
    // first and last entries rather than offsets, so they keep their place when new games shift
    // the ranks.
    if (!p.entries.empty() && p.entries.front().rank > 1)
        out += "<a href=\"" + base + "\" rel=\"first\">first page</a><a href=\"" + base +
               "?before=" + cursor_text(p.entries.front()) + "\" rel=\"prev\">previous page</a>";
    if (p.more_below)
        out += "<a href=\"" + base + "?after=" + cursor_text(p.entries.back()) + "\" rel=\"next\">next page</a>";
    return out.empty() ? "" : "<p class=\"pager\">" + out + "</p>\n";
}

// "Find me": a form for a name, sent to the board's own page.
std::string find_form(const std::string& base) {
    // Sending a GET form replaces the query, so a search drops the current cursor or offset.
    // maxlength only guides the browser, and found tests the length itself.
    return "<form method=\"get\" action=\"" + base +
           "\" role=\"search\"><label for=\"find\">Find a name on this board:</label> <input id=\"find\" name=\"find\" "
           "maxlength=\"" +
           std::to_string(max_name_length) +
           "\" autocomplete=\"nickname\"> <button type=\"submit\">Find</button></form>\n";
}

// ?find=NAME or ?entry=ID: the page of the board that holds the name's best
// entry, or the entry, with its row marked; nullopt when the query asks
// neither, a page saying so when the board holds none.
std::optional<Response> found(const Request& request, Services& s, const std::string& day, const std::string& base,
                              std::string& note) {
    const auto name = query_value(request.query, "find"), id_text = query_value(request.query, "entry");
    if (!name && !id_text) return std::nullopt;
    std::optional<BoardEntry> e;
    // An entry id wins when the query gives both.
    if (id_text) {
        const auto id = parse_entry_id(*id_text);
        e = id ? s.storage.entry(*id) : std::nullopt;
        // Each entry is on the all-time board, where day is empty, but a day's board holds only
        // its own.
        if (e && !day.empty() && e->day != day) e.reset();
        if (!e) note = "<p role=\"status\">That game is not on this board.</p>\n";
    } else {
        if (name->size() <= max_name_length) e = s.storage.best_of(day, name_claim(*name));
        if (!e)
            note = "<p role=\"status\">No game of " + name_html(name->substr(0, max_name_length)) +
                   " is on this board.</p>\n";
    }
    if (!e) return std::nullopt;
    // The rank is taken on the board being shown, as a daily entry ranks differently on the
    // all-time board.
    const int64_t rank = s.storage.standing(day, {e->score, e->id}).first;
    const std::string id = std::to_string(e->id);
    // With 50 rows to a page, rank 120 leads to offset 100 and rank 50 to offset 0. The new
    // address uses mark instead of entry or find, so found lets it through and does not redirect
    // again.
    return see_other(base + "?offset=" + std::to_string((rank - 1) / page_rows * page_rows) + "&mark=" + id +
                     "#entry-" + id);
}

int64_t marked_of(const Request& request) {
    const auto v = query_value(request.query, "mark");
    const auto id = v ? parse_entry_id(*v) : std::nullopt;
    // Zero marks no row, as parse_entry_id accepts no id below 1.
    return id ? *id : 0;
}

}  // namespace

Response all_time_page(const Request& request, Services& s) {
    const std::string today = day_of(s.clock());
    std::string note;
    // This has to run before the body is built: it may answer with a redirect, and otherwise it
    // fills the note placed above the table.
    if (auto moved = found(request, s, "", "/board", note)) return *moved;
    const Page all = page_asked(request, s, "");
    std::string body = "<h2 id=\"all-time\">All time</h2>\n" + find_form("/board") + note +
                       entries_table(all.entries, s, marked_of(request), "The all-time board") + pager("/board", all);
    // Today's board and the past days appear only at the bare address. Paging, searching or a
    // marked row puts something in the query and leaves them out.
    const bool first_view = request.query.empty();
    if (first_view) {
        const bool recordings = !s.settings.web_dir.empty();
        body +=
            "<h2 id=\"today\">Today, " + today + "</h2>\n" +
            entries_table(board_page(s.storage, today, 0, page_rows, recordings), s, 0, "The daily board of " + today);
        std::string days;
        // Today has its own section above and is skipped, so the list can be one shorter than the
        // number of days read.
        for (const std::string& day : s.storage.days(board_page_days))
            if (day != today) days += "<li><a href=\"/board/daily/" + day + "\">" + day + "</a></li>\n";
        if (!days.empty()) body += "<h2 id=\"past-days\">Past days</h2>\n<ul class=\"days\">\n" + days + "</ul>\n";
    }
    return html_response(page_html("TOVLAK board", today, body));
}

Response daily_page(const Request& request, Services& s, const std::string& day) {
    // The form, the pager and the redirect build on this address, which keeps them on the same
    // day's board.
    const std::string base = "/board/daily/" + day;
    std::string note;
    if (auto moved = found(request, s, day, base, note)) return *moved;
    const Page p = page_asked(request, s, day);
    const std::string body = "<h2>Daily challenge, " + day + "</h2>\n" + find_form(base) + note +
                             entries_table(p.entries, s, marked_of(request), "The daily board of " + day) +
                             pager(base, p);
    return html_response(page_html("TOVLAK board: " + day, day_of(s.clock()), body));
}

Response search_page(const Request& request, Services& s) {
    const auto asked = query_value(request.query, "name");
    // The search compares claims, the same form in which names are stored for comparison, not the
    // text as typed.
    const std::string prefix = asked ? name_claim(*asked) : "";
    std::string body =
        "<h2>Find a player</h2>\n<form method=\"get\" action=\"/board/search\" role=\"search\">"
        "<label for=\"name\">Name starts with:</label> <input id=\"name\" name=\"name\" maxlength=\"" +
        std::to_string(max_name_length) + "\" value=\"" + name_html(asked ? asked->substr(0, max_name_length) : "") +
        "\"> <button type=\"submit\">Search</button></form>\n";
    // Without a name in the query only the form is shown. A name that breaks the rules, or leaves
    // an empty prefix, gets the hint and is not looked up.
    if (asked && (prefix.empty() || !name_problem(*asked).empty())) {
        body += "<p role=\"status\">A name holds the characters of the game's name entry, at most " +
                std::to_string(max_name_length) + " of them.</p>\n";
    } else if (asked) {
        const auto names = s.storage.names_from(prefix, search_results);
        if (names.empty()) body += "<p role=\"status\">No player's name starts with " + name_html(*asked) + ".</p>\n";
        else {
            body += "<table>\n<caption>Players whose name starts with " + name_html(*asked) +
                    "</caption>\n<thead><tr><th scope=\"col\" class=\"name\">Name</th><th scope=\"col\">Best</th>"
                    "<th scope=\"col\">Board</th></tr></thead>\n<tbody>\n";
            // The "find" link passes the entry id to the all-time board, where found turns it into
            // the page and row.
            for (const BoardEntry& e : names)
                body += "<tr><td class=\"name\"><a href=\"" + player_address(e.name) + "\">" + name_html(e.name) +
                        "</a></td><td>" + std::to_string(e.score) +
                        "</td><td><a href=\"/board?entry=" + std::to_string(e.id) + "\" aria-label=\"" +
                        name_html(e.name) + " on the all-time board\">find</a></td></tr>\n";
            body += "</tbody>\n</table>\n";
        }
    }
    return html_response(page_html("TOVLAK board: find a player", day_of(s.clock()), body));
}

}  // namespace board
