#pragma once
// The board's API as the window speaks it: the address of each call, the
// JSON bodies sent and the answers read back. Every string taken from an
// answer is bounded and checked before anything shows or keeps it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board_protocol/bounds.h"
#include "board_protocol/checks.h"
#include "board_protocol/details.h"
#include "board_protocol/lines.h"
#include "board_protocol/reasons.h"

namespace tovlak::board_client {

// The longest board name: the name entry's field.
constexpr size_t longest_board_name = board_protocol::max_name_length;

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

// The game's post: its ticket, the player's details (each as its row of
// board_protocol::detail_table names it), the player key and the recording.
std::string game_post(const std::string& ticket, const board_protocol::PlayerDetails& details,
                      const std::string& player_key, const std::string& replay);

// A game the board accepted, and where it stands.
struct PostedGame : board_protocol::Standing {
    std::string id;
};
bool parse_posted_game(const std::string& body, PostedGame& posted, std::string& error);

// How a refusal of a posted game is met: by the answer's reason; by its
// status only when it gives none the client knows (board_protocol).
using board_protocol::Refusal;
Refusal classify_refusal(long status, std::string_view reason);

// The message of an error answer, safe to show: printable characters only,
// at most one short line; the status alone when the answer says nothing.
std::string error_message(long status, const std::string& body);
// The reason of an error answer ("too_early"), or "" when it gives none.
std::string error_reason(const std::string& body);

// A name the board accepts, and an entry's id as it may stand in an
// address.
inline bool valid_board_name(std::string_view name) { return board_protocol::valid_name(name); }
using board_protocol::valid_entry_id;

// 2345 as "2,345"; the line that tells the player where a posted game
// stands.
using board_protocol::group_digits;
using board_protocol::standing_line;

}  // namespace tovlak::board_client
