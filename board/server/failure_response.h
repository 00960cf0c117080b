#pragma once
// The answer to a request that failed on the server, the same from every
// route: 503 "unavailable" with a wait when the database did not answer
// (noted in the log and the metrics), else 500 "server_error" with the
// error for the log only.

#include <exception>
#include <string>

#include "board/server/http_types.h"

namespace board {

class Operations;

// route is where the database failed, as the log and the metrics name it;
// operations may be null (no log, no metrics).
Response failure_response(const std::exception& error, Operations* operations, const std::string& route);

}  // namespace board
