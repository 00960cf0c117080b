#pragma once
// The operator's commands on a board's database, run instead of the server
// (tovlak-board --remove ID, --remove-player NAME, --block-player NAME,
// --list-recent N, --backup FILE). Nothing over HTTP does any of this.

#include "board/server/options.h"

namespace board {

// Runs the command the options give (operator_command); the exit status.
int run_operator_command(const BoardOptions& options);

}  // namespace board
