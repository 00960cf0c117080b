/*
 * Builds the player's lines from figures that may be partly absent. Each optional rank or size
 * adds its words only when it is present, so a sparse answer still gives a whole sentence. The
 * three line builders share group_digits for numbers and rank_of for places, which keeps their
 * wording alike.
 */
#include "board_protocol/lines.h"

namespace board_protocol {

namespace {
// "rank 3", or "rank 3 of 120" when the board's size is known.
std::string rank_of(int64_t rank, const std::optional<int64_t>& of) {
    std::string s = "rank " + group_digits(rank);
    if (of) s += " of " + group_digits(*of);
    return s;
}
}  // namespace

std::string group_digits(int64_t n) {
    // The magnitude in unsigned arithmetic: -INT64_MIN does not fit int64_t.
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: 12345 has 5 digits, so at i
        // = 2 three remain and it becomes "12,345". The i > 0 test keeps 123456 from starting with
        // one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string standing_line(const Standing& s, std::string_view board) {
    const std::string score = "score " + group_digits(s.score);
    // A daily game without a daily rank falls through to the all-time wording, and without that
    // rank either to the plain last line.
    if (board == "daily" && s.rank_daily) {
        std::string line = score + ": " + rank_of(*s.rank_daily, s.entries_daily) + " on today's board";
        if (s.rank_all) line += ", " + rank_of(*s.rank_all, s.entries_all) + " of all time";
        return line;
    }
    if (s.rank_all) return score + ": " + rank_of(*s.rank_all, s.entries_all) + " on the all-time board";
    return score + ": on the board";
}

std::string entry_line(const EntryFigures& entry) {
    std::string line = entry.name + "'s game: " + group_digits(entry.score);
    if (entry.rank) {
        // A board holds its game: a size below the rank is no size.
        const bool sized = entry.entries && *entry.entries >= *entry.rank;
        line += ", " + rank_of(*entry.rank, sized ? entry.entries : std::nullopt);
        line += entry.day.empty() ? " of all time" : " on the daily board of " + entry.day;
    }
    // The posting date is left out when it would only repeat the daily board's day.
    if (!entry.date.empty() && entry.date != entry.day) line += ", " + entry.date;
    return line;
}

std::string share_line(const Standing& s, std::optional<int64_t> level, bool daily, std::string_view day) {
    // Without a daily rank the whole line turns all-time, so the heading, the rank and the size
    // speak of one board.
    daily = daily && s.rank_daily;
    std::string line =
        "TOVLAK " + (daily ? "daily " + std::string(day) : std::string("all-time")) + ": " + group_digits(s.score);
    if (level) line += ", level " + group_digits(*level);
    const std::optional<int64_t>& rank = daily ? s.rank_daily : s.rank_all;
    if (rank) line += ", " + rank_of(*rank, daily ? s.entries_daily : s.entries_all);
    return line;
}

}  // namespace board_protocol
