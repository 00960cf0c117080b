#pragma once
// Asking, once, for the player's name on the board: on the game-over
// screen, below the table, typed as the game's own name entry takes a name
// (its characters, Backspace or Delete, Enter).

#include <string>

namespace tovlak::board_client {

// The name typed, blanks around it dropped; empty when the player gave
// none (Enter on nothing, or Escape).
std::string ask_board_name();

}  // namespace tovlak::board_client
