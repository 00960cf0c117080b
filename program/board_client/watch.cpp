#include "program/board_client/watch.h"

#include "program/board_client/api.h"
#include "program/board_client/http.h"

namespace tovlak::board {

namespace {
// The board takes no recording larger than 1 MiB.
constexpr size_t longest_recording = 1024 * 1024;
}  // namespace

bool download_recording(const std::string& url, const std::string& id, std::string& recording, std::string& error) {
    if (!valid_entry_id(id)) {
        error = "'" + id + "' is no entry of a board";
        return false;
    }
    if (!http_start(&error)) return false;
    HttpRequest request;
    request.url = url + "/api/games/" + id + "/replay";
    request.answer_limit = longest_recording;
    request.timeout_ms = 30000;
    const HttpAnswer answer = http_exchange(request);
    if (!answer.reached) {
        error = url + " does not answer: " + answer.error;
        return false;
    }
    if (answer.status != 200) {
        error = "the board has no recording of entry " + id + ": " + error_message(answer.status, answer.body);
        return false;
    }
    recording = answer.body;
    return true;
}

}  // namespace tovlak::board
