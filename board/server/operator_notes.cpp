/*
 * Logs each note as an event with its text under "message".
 */
#include "board/server/operator_notes.h"

#include "board/server/log.h"

namespace board {

void tell_operator(const std::string& event, const std::string& text) { server_log().event(event, {{"message", text}}); }

}  // namespace board
