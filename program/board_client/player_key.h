#pragma once
// The player key: a random secret that proves a board name is this
// player's. Created once, 64 hexadecimal digits, kept in the data folder in
// a file only its owner can read (mode 0600). It goes to a board only in the
// body of a posted game, never into an address, a file name or a message.

#include <string>

namespace tovlak::board_client {

// The key in folder/board-player-key, created when there is none yet (two
// copies of the program starting at once agree on one). False, with the
// reason, when the folder cannot hold it or the file there is no key.
bool load_player_key(const std::string& folder, std::string& key, std::string& error);

}  // namespace tovlak::board_client
