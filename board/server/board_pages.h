#pragma once
// The /board pages, made on the server: the all-time board, today's daily
// board and the past days, and a page for each day. Names pass through
// name_html, so no markup of a player's reaches a page.

#include <string>

#include "board/server/http_types.h"
#include "board/server/services.h"

namespace board {

class LastScreens;

// /board: the all-time board, a page of it as asked (?offset=N, or from a
// place ?after=SCORE.ID, ?before=SCORE.ID), or the page that holds a name
// (?find=NAME) or an entry (?entry=ID), with its row marked.
Response all_time_page(const Request& request, Services& services);
// /board/daily/YYYY-MM-DD, read as /board is; day is a valid date.
Response daily_page(const Request& request, Services& services, const std::string& day);
// /board/search?name=PREFIX: the players whose name starts so.
Response search_page(const Request& request, Services& services);
// /board/player/NAME, NAME still percent-encoded.
Response player_page(const std::string& encoded_name, Services& services);
// /board/game/ID, and its picture /board/game/ID.png, when pictures are
// made (screens not null).
Response entry_page(int64_t id, Services& services, const LastScreens* screens);
Response entry_picture(int64_t id, Services& services, LastScreens* screens);

}  // namespace board
