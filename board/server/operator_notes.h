#pragma once
// What the server and its operator commands tell the operator about the
// data they keep: the schema made or upgraded, entries removed by the
// retention rule or by the operator, players blocked. Each note is one
// event word (for programs that route the lines) and one line of text;
// every such note goes through tell_operator, into the server's log.

#include <string>

namespace board {

void tell_operator(const std::string& event, const std::string& text);

}  // namespace board
