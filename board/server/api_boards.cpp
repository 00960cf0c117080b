// GET /api/boards/all, /api/boards/daily/YYYY-MM-DD (offset or after, limit),
// GET /api/games/ID and GET /api/games/ID/replay.

#include <charconv>

#include "board/server/api.h"
#include "board/server/dates.h"
#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/player_details.h"
#include "board/server/watching.h"

namespace board {

namespace {
// A whole decimal number from 0 to max, or nullopt.
std::optional<int64_t> bounded_number(const std::string& text, int64_t max) {
    // At most twelve characters cannot overflow int64_t. from_chars stops at the first character
    // it cannot use, so the end check refuses "20x"; it also accepts a leading minus, which v < 0
    // turns away.
    if (text.empty() || text.size() > 12) return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max) return std::nullopt;
    return v;
}
}  // namespace

// The query is checked in full before the storage is read, so a bad value is answered without a
// lookup. An offset sent together with after must still be valid, but the cursor then decides
// where the page starts.
Response read_board(const Request& request, Services& s, const std::string& day) {
    int64_t offset = 0, limit = default_board_limit;
    if (const auto v = query_value(request.query, "offset")) {
        const auto n = bounded_number(*v, max_board_offset);
        if (!n)
            return error_response(Reason::malformed,
                                  "\"offset\" must be a whole number from 0 to " + std::to_string(max_board_offset));
        offset = *n;
    }
    if (const auto v = query_value(request.query, "limit")) {
        const auto n = bounded_number(*v, max_board_limit);
        // bounded_number allows zero, which is a valid offset but no valid page size, so it is
        // refused here. Without a limit in the query the default stands.
        if (!n || *n == 0)
            return error_response(Reason::malformed,
                                  "\"limit\" must be a whole number from 1 to " + std::to_string(max_board_limit));
        limit = *n;
    }
    std::optional<BoardCursor> after;
    if (const auto v = query_value(request.query, "after")) {
        after = parse_cursor(*v);
        if (!after) return error_response(Reason::malformed, "\"after\" must be an entry's score and id, SCORE.ID");
    }
    auto entries = nlohmann::ordered_json::array();
    const int rows = static_cast<int>(limit);
    // The cursor passed on is one id past the entry the client named, at the same score:
    // after=500.7 asks from score 500, id 8, so entry 7 is not repeated. parse_cursor keeps the id
    // below INT64_MAX, so the addition cannot overflow.
    for (const BoardEntry& e :
         after ? board_page(s.storage, day, BoardCursor{after->score, after->id + 1}, false, rows, false)
               : board_page(s.storage, day, offset, rows, false))
        entries.push_back({{field::rank, e.rank},
                           {field::name, e.name},
                           {field::score, e.score},
                           {field::level, e.level},
                           {field::columns, e.columns},
                           {field::date, iso8601(e.posted_ms)},
                           {field::id, std::to_string(e.id)}});
    return json_response(200, {{field::entries, std::move(entries)}});
}

Response read_entry(Services& s, int64_t id) {
    const auto e = s.storage.entry(id);
    if (!e) return error_response(Reason::not_found, "no such game");
    // The rank and the count belong to the entry's own board: its day's for a daily game, the
    // all-time board when the day is empty.
    const auto [rank, entries] = s.storage.standing(e->day, {e->score, e->id});
    nlohmann::ordered_json doc = {{field::id, std::to_string(e->id)}, {field::name, e->name},
                                  {field::score, e->score},           {field::level, e->level},
                                  {field::columns, e->columns},       {field::rank, rank},
                                  {field::entries, entries},          {field::date, iso8601(e->posted_ms)}};
    // The day is left out for an all-time game, so its presence tells a client which board the
    // rank is on.
    if (!e->day.empty()) doc[field::day] = e->day;
    add_stored_details(doc, e->details);
    return json_response(200, doc);
}

Response download_replay(Services& s, int64_t id) {
    // A daily entry's game stays sealed while its day's deal may be played.
    if (const auto day = s.storage.entry_day(id); day && !may_watch(*day, s.clock()))
        return error_response(Reason::not_found, "the game of entry " + std::to_string(id) + " on the daily board of " +
                                                     *day + " can be watched from " + iso8601(watchable_from_ms(*day)) +
                                                     ", when every ticket of that day has expired");
    const auto stored = s.storage.recording(id);
    // A recording that is absent and one that does not decompress both leave text empty, and both
    // are answered as not kept.
    const auto text = stored ? decompress_recording(*stored) : std::nullopt;
    if (!text) return error_response(Reason::not_found, "no recording of game " + std::to_string(id) + " is kept");
    Response r;
    r.content_type = "text/plain; charset=us-ascii";
    r.body = *text;
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"tovlak-board-" + std::to_string(id) + ".replay\"");
    // This is reached only past the seal check above, so the hour of shared caching is not given
    // to a game that is still sealed.
    r.headers.emplace_back("Cache-Control", "public, max-age=3600");
    return r;
}

}  // namespace board
