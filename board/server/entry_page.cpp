// /board/game/ID: an entry's own page, with all of its row, its ranks, the
// picture of its last screen, the tags link previews read, and a line to
// share; /board/game/ID.png, the picture.

#include "board/server/board_pages.h"
#include "board/server/dates.h"
#include "board/server/json_reply.h"
#include "board/server/last_screens.h"
#include "board/server/names.h"
#include "board/server/page_html.h"

#include <tuple>

namespace board {

namespace {

// Hours appear only from 3600 s on, and fractions of a second are cut off: 65000 ms gives "1:05"
// and 3725000 ms gives "1:02:05". Adding 100 and dropping the first digit pads to two places, as 5
// becomes 105 and then "05".
std::string played_text(int64_t ms) {
    const int64_t s = ms / 1000;
    const std::string seconds = std::to_string(100 + s % 60).substr(1);
    return s >= 3600 ? std::to_string(s / 3600) + ":" + std::to_string(100 + s / 60 % 60).substr(1) + ":" + seconds
                     : std::to_string(s / 60) + ":" + seconds;
}

// Plain text, not HTML: entry_page passes it to the page head as it is and escapes it with
// html_text for the share paragraph. rank and size must belong to the board the line names, the
// day's if the entry has a day.
std::string share_line(const BoardEntry& e, int64_t rank, int64_t size) {
    return std::string("TOVLAK ") + (e.day.empty() ? "all time" : "daily " + e.day) + ": " + grouped(e.score) +
           ", level " + std::to_string(e.level) + ", rank " + grouped(rank) + " of " + grouped(size);
}

}  // namespace

Response entry_page(int64_t id, Services& s, const LastScreens* screens) {
    const std::string today = day_of(s.clock());
    const auto e = s.storage.entry(id);
    if (!e) {
        Response r = html_response(page_html("TOVLAK board: no such game", today,
                                             "<p>There is no game " + std::to_string(id) + " on the board.</p>\n"));
        r.status = 404;
        return r;
    }
    // The all-time standing is needed for every entry, for the Rank row. rank and size start from
    // it and are replaced by the day's standing for a daily entry, so the share line quotes the
    // daily rank while rank_all still feeds the row.
    const auto [rank_all, size_all] = s.storage.standing("", {e->score, e->id});
    int64_t rank = rank_all, size = size_all;
    std::string daily_rank;
    if (!e->day.empty()) {
        std::tie(rank, size) = s.storage.standing(e->day, {e->score, e->id});
        daily_rank = "<dt>Daily rank</dt><dd><a href=\"/board/daily/" + e->day + "?entry=" + std::to_string(id) +
                     "\">" + grouped(rank) + " of " + grouped(size) + " on " + e->day + "</a></dd>\n";
    }
    const std::string name = name_html(e->name), when = iso8601(e->posted_ms);
    // With no public_url, address is only a path; the head then gets an empty address instead,
    // while the share paragraph still shows the path.
    const std::string base = s.settings.public_url, address = base + entry_address(id);
    const std::string share = share_line(*e, rank, size);

    PageHead head{"TOVLAK: " + e->name + ", " + grouped(e->score), share, "", 0, 0, base.empty() ? "" : address};
    std::string picture;
    // Either condition is enough, so a picture already kept goes on being shown after the entry's
    // recording can no longer be.
    if (screens && (screens->is_kept(id) || recording_shown(*e, s))) {
        head.image = base + entry_address(id) + ".png";
        // Width and height are written only when kept_size knows them; otherwise the img tag goes
        // out without them. This string hides the outer size, which share has already used.
        std::string size;
        if (screens->kept_size(id, head.image_width, head.image_height))
            size = " width=\"" + std::to_string(head.image_width) + "\" height=\"" + std::to_string(head.image_height) +
                   "\"";
        picture = "<p><img src=\"" + entry_address(id) + ".png\"" + size + " alt=\"The last screen of " + name +
                  "'s game\"></p>\n";
    }
    // The posted time is cut from the ISO text by position: "2024-05-01T12:34:56Z" gives
    // "2024-05-01" from the first 10 characters and "12:34" from the 5 at offset 11.
    std::string body = "<h2>Game " + std::to_string(id) + ": <a href=\"" + player_address(e->name) +
                       "\" class=\"name\" title=\"the games of " + name + "\">" + name + "</a></h2>\n" + picture +
                       "<dl>\n<dt>Score</dt><dd>" + grouped(e->score) + "</dd>\n<dt>Level</dt><dd>" +
                       std::to_string(e->level) + "</dd>\n<dt>Columns</dt><dd>" + std::to_string(e->columns) +
                       "</dd>\n<dt>Played</dt><dd>" + played_text(e->played_ms) + "</dd>\n<dt>Posted</dt><dd>" +
                       when.substr(0, 10) + " " + when.substr(11, 5) +
                       " UTC</dd>\n<dt>Rank</dt><dd><a href=\"/board?entry=" + std::to_string(id) + "\">" +
                       grouped(rank_all) + " of " + grouped(size_all) + " all time</a></dd>\n" + daily_rank + "</dl>\n";
    // An entry that has a recording but may not show its watch link gets neither line, as the
    // second message is only for recordings that are gone.
    if (show_watch_link(*e, s)) body += "<p><a href=\"" + watch_address(id) + "\">watch the game</a></p>\n";
    else if (!e->has_recording) body += "<p>Its recording is no longer kept.</p>\n";
    body += "<h3>Share</h3>\n<p class=\"share\" id=\"share\">" + html_text(share) + " " + html_text(address) + "</p>\n";
    return html_response(page_html(head, today, body), !picture.empty());
}

Response entry_picture(int64_t id, Services& s, LastScreens* screens) {
    if (!screens) return error_response(Reason::not_found, "no pictures are made on this board");
    // A removed entry's picture is not served, though it may still be kept.
    const auto e = s.storage.entry(id);
    if (!e) return error_response(Reason::not_found, "no such game");
    // The callback supplies the recording to draw from. It gives nullopt when the recording may
    // not be shown, is not in storage or does not decompress. It borrows e and s by reference, so
    // it must not be called after this function returns.
    const auto picture = screens->picture(id, [&]() -> std::optional<std::string> {
        if (!recording_shown(*e, s)) return std::nullopt;
        const auto stored = s.storage.recording(id);
        return stored ? decompress_recording(*stored) : std::nullopt;
    });
    switch (picture.outcome) {
    // Being made is a passing state, so the client is told to try again after 1 rather than that
    // there is no picture.
    case LastScreens::Outcome::busy: return retry_response(Reason::unavailable, "the picture is being made", 1);
    case LastScreens::Outcome::failed:
        return error_response(Reason::not_found, "no picture of game " + std::to_string(id) + " can be made");
    case LastScreens::Outcome::made:
    case LastScreens::Outcome::kept: break;
    }
    Response r;
    r.content_type = "image/png";
    r.body = picture.png;
    // An entry's last screen never changes.
    r.headers.emplace_back("Cache-Control", "public, max-age=604800, immutable");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // An image needs to load nothing, so everything is denied if the address is opened as a
    // document of its own.
    r.headers.emplace_back("Content-Security-Policy", "default-src 'none'");
    return r;
}

}  // namespace board
