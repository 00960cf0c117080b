#pragma once
// The board's lines for the player, worded once for the window and the
// page: where a posted game stands, whose an entry is, and a game shared.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board_protocol {

// 2345 as "2,345".
std::string group_digits(int64_t n);

// A game the board accepted, and where it stands on the boards.
struct Standing {
    int64_t score = 0;
    std::optional<int64_t> rank_all, rank_daily;
    std::optional<int64_t> entries_all, entries_daily;  // the boards' sizes, when the board says
};
// "score 12,345: rank 3 of 120 on today's board, rank 17 of all time", for
// a game played for `board` ("all" or "daily").
std::string standing_line(const Standing& standing, std::string_view board);

// Whose game an entry is and where it stands, as the board tells it.
struct EntryFigures {
    std::string name;
    int64_t score = 0;
    std::optional<int64_t> level, rank, entries;
    std::string date;  // the day it was posted, YYYY-MM-DD
    std::string day;   // the daily board it is on, or ""
};
// "Ann's game: 12,345, rank 3 of 120 on the daily board of 2027-01-03"
std::string entry_line(const EntryFigures& entry);

// "TOVLAK daily 2027-01-03: 12,345, level 5, rank 3 of 120": a posted
// game as the player shares it; `day` is the ticket's, for a daily game.
std::string share_line(const Standing& standing, std::optional<int64_t> level, bool daily, std::string_view day);

}  // namespace board_protocol
