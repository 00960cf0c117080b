// The board's protocol for the page's script (tovlak-board.js), which
// fetches and stores but keeps no reason, bound or line of the protocol of
// its own: it asks the module. Numbers come as doubles (the script's
// numbers, whole ones checked by it), 0 for a figure the answer lacks. A
// returned string lives until the next call of the same function.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <optional>
#include <string>

#include "board_protocol/checks.h"
#include "board_protocol/lines.h"
#include "board_protocol/reasons.h"
#include "board_protocol/table.h"

namespace {
std::optional<int64_t> figure(double n) {
    if (!(n >= 1)) return std::nullopt;
    return static_cast<int64_t>(n);
}

board_protocol::Standing standing(double score, double rank_all, double entries_all, double rank_daily,
                                  double entries_daily) {
    board_protocol::Standing s;
    s.score = static_cast<int64_t>(score);
    s.rank_all = figure(rank_all);
    s.entries_all = figure(entries_all);
    s.rank_daily = figure(rank_daily);
    s.entries_daily = figure(entries_daily);
    return s;
}
}  // namespace

// {"reasons": ..., "bounds": ...} (board_protocol/table.h).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovlak_board_protocol() {
    static const std::string table = board_protocol::table_json();
    return table.c_str();
}

// How the page meets a refusal: "retry", "name", "there" or "never".
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovlak_board_refusal(int status, const char* reason) {
    return board_protocol::refusal_name(board_protocol::refusal_for(status, reason));
}

// The message of an error answer as the page shows it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovlak_board_message(int status, const char* said) {
    static std::string shown;
    shown = board_protocol::shown_message(status, said);
    return shown.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int tovlak_board_valid_name(const char* name) {
    return board_protocol::valid_name(name);
}

extern "C" EMSCRIPTEN_KEEPALIVE int tovlak_board_valid_id(const char* id) { return board_protocol::valid_entry_id(id); }

// Where a posted game stands, for a game played for the daily board or not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovlak_board_standing(double score, double rank_all, double entries_all,
                                                                  double rank_daily, double entries_daily, int daily) {
    static std::string line;
    line = board_protocol::standing_line(standing(score, rank_all, entries_all, rank_daily, entries_daily),
                                         daily ? "daily" : "all");
    return line.c_str();
}

// A posted game as the player shares it; day: the ticket's, YYYY-MM-DD.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovlak_board_share(double score, double rank_all, double entries_all,
                                                               double rank_daily, double entries_daily, double level,
                                                               int daily, const char* day) {
    static std::string line;
    line = board_protocol::share_line(standing(score, rank_all, entries_all, rank_daily, entries_daily), figure(level),
                                      daily, day);
    return line.c_str();
}

// Whose game an entry is; date and day: YYYY-MM-DD or "".
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovlak_board_entry(const char* name, double score, double rank,
                                                               double entries, const char* date, const char* day) {
    static std::string line;
    board_protocol::EntryFigures entry;
    entry.name = name;
    entry.score = static_cast<int64_t>(score);
    entry.rank = figure(rank);
    entry.entries = figure(entries);
    entry.date = date;
    entry.day = day;
    line = board_protocol::entry_line(entry);
    return line.c_str();
}
