#pragma once
// The shapes of the board's answers: the names of their fields, as the
// server writes them and the clients read them.

namespace board_protocol::field {

// An error: {"error": message, "reason": word, "retry_after": seconds}.
constexpr const char* error = "error";
constexpr const char* reason = "reason";
constexpr const char* retry_after = "retry_after";

// A ticket: {"ticket", "calendar", "adapter", "board", "expires"}, asked
// for with {"board", "adapter", "player_key"}.
constexpr const char* ticket = "ticket";
constexpr const char* calendar = "calendar";
constexpr const char* adapter = "adapter";
constexpr const char* board = "board";
constexpr const char* expires = "expires";
constexpr const char* player_key = "player_key";

// A game posted with {"ticket", "name", "player_key", "replay"}, and the
// answer {"id", "score", "level", "ranks": {"all", "daily"}, "entries":
// {"all", "daily"}}; an entry's figures {"name", "score", "level", "rank",
// "entries", "date", "day"}; both with "columns".
constexpr const char* name = "name";
constexpr const char* replay = "replay";
constexpr const char* id = "id";
constexpr const char* score = "score";
constexpr const char* level = "level";
constexpr const char* columns = "columns";
constexpr const char* ranks = "ranks";
constexpr const char* entries = "entries";
constexpr const char* rank = "rank";
constexpr const char* date = "date";
constexpr const char* day = "day";
// The two boards, as "board" says them and as keys of "ranks" and "entries".
constexpr const char* all = "all";
constexpr const char* daily = "daily";

}  // namespace board_protocol::field
