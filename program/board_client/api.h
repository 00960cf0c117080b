#pragma once
// The board's API as the window speaks it: the address of each call, the
// JSON bodies sent and the answers read back. Every string taken from an
// answer is bounded and checked before anything shows or keeps it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovlak::board {

// The longest board name: the name entry's field.
constexpr size_t longest_board_name = 39;

enum class BoardKind { all, daily };
const char* board_kind_name(BoardKind kind);  // "all", "daily"

// An http:// or https:// address with a host, without a trailing slash;
// false with the reason for anything else.
bool normalise_board_url(std::string_view text, std::string& url, std::string& error);

// One game's right to be posted, as the board handed it out.
struct Ticket {
    std::string token;    // opaque, handed back with the game
    int64_t calendar = 0; // the calendar second the game's seed comes from
    std::string adapter;  // vga, ega or cga
    std::string board;    // "all" or "daily"
    std::string expires;  // ISO 8601, as the board wrote it
};

// A ticket for a game on the given adapter; the player key, once known, lets
// the board count the player's tickets.
std::string ticket_request(BoardKind kind, const std::string& adapter, const std::string& player_key = "");
bool parse_ticket(const std::string& body, Ticket& ticket, std::string& error);

std::string game_post(const std::string& ticket, const std::string& name, const std::string& player_key,
                      const std::string& replay);

// A game the board accepted, and where it stands.
struct PostedGame {
    std::string id;
    int64_t score = 0;
    std::optional<int64_t> rank_all, rank_daily;
    std::optional<int64_t> entries_all, entries_daily;  // the boards' sizes, when the board says
};
bool parse_posted_game(const std::string& body, PostedGame& posted, std::string& error);

// How a refusal of a posted game is met.
enum class Refusal {
    retry,          // the board may take it later (not reached, busy, too early): keep it
    name_taken,     // the name is another player's: keep it for another name
    already_there,  // the ticket or the recording was used: it is on the board already
    never,          // the board will never take it: drop it
};
// Decided by the answer's reason; by its status and the words of its
// message only when it gives none the client knows (an older board).
Refusal classify_refusal(long status, std::string_view reason, std::string_view message);

// The message of an error answer, safe to show: printable characters only,
// at most one short line; the status alone when the answer says nothing.
std::string error_message(long status, const std::string& body);
// The reason of an error answer ("too_early"), or "" when it gives none.
std::string error_reason(const std::string& body);

// A name the board accepts: 1 to 39 of the name entry's characters, not
// all blanks.
bool valid_board_name(std::string_view name);
// An entry's id as it may stand in an address.
bool valid_entry_id(std::string_view id);

// 2345 as "2,345".
std::string group_digits(int64_t n);
// The line that tells the player where a posted game stands.
std::string standing_line(const PostedGame& posted, const std::string& board);

}  // namespace tovlak::board
