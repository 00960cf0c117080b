#pragma once
// The API's requests, each answered with JSON (see README's board section):
// POST /api/tickets, POST /api/games, GET /api/boards/all,
// GET /api/boards/daily/YYYY-MM-DD, GET /api/games/ID/replay.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "board/server/http_types.h"
#include "board/server/services.h"

namespace board {

Response issue_ticket(const Request& request, Services& services);
// Answers through respond once the game is replayed (or refused sooner).
void submit_game(const Request& request, Services& services, Responder respond);
// day "" is the all-time board.
Response read_board(const Request& request, Services& services, const std::string& day);
Response download_replay(Services& services, int64_t id);
// An entry: its name, score, level and date, and where it stands on its
// board (its day's for a daily entry).
Response read_entry(Services& services, int64_t id);

// A request body as a JSON object of at most a few levels, or nullopt.
std::optional<nlohmann::json> parse_json_object(const std::string& body);
// The digits of an entry's id, or nullopt.
std::optional<int64_t> parse_entry_id(const std::string& text);
// "SCORE.ID", a place on a board as the pages and the API name it (the
// entry's score and id), or nullopt.
std::optional<BoardCursor> parse_cursor(const std::string& text);
// A query parameter's value, percent-decoded, or nullopt when absent.
std::optional<std::string> query_value(const std::string& query, const std::string& name);

}  // namespace board
