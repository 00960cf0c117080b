/*
 * Sorts a caught exception by its dynamic type, so classes derived from StorageError get the retry
 * answer too.
 */
#include "board/server/failure_response.h"

#include "board/server/json_reply.h"
#include "board/server/limits.h"
#include "board/server/operations.h"
#include "board/server/storage.h"

namespace board {

Response failure_response(const std::exception& error, Operations* operations, const std::string& route) {
    if (dynamic_cast<const StorageError*>(&error)) {
        if (operations) operations->database_failed(route, error.what());
        return retry_response(Reason::unavailable, "the database is not available", retry_after_unavailable_s);
    }
    Response r = error_response(Reason::server_error, "the server failed on this request");
    // The error's text goes into facts, while the body carries only the fixed message.
    r.facts.emplace_back("error", error.what());
    return r;
}

}  // namespace board
