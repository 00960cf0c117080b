#pragma once
// The /board pages, made on the server: the all-time board, today's daily
// board and the past days, and a page for each day. Names pass through
// name_html, so no markup of a player's reaches a page.

#include <string>

#include "board/server/http_types.h"
#include "board/server/services.h"

namespace board {

// /board (?offset=N pages through the all-time board).
Response all_time_page(const Request& request, Services& services);
// /board/daily/YYYY-MM-DD; day is a valid date.
Response daily_page(const Request& request, Services& services, const std::string& day);

}  // namespace board
