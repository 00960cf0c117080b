#pragma once
// Finished games not yet on their board: one file each in the data folder's
// board-games/ (a folder only the player can read), written so that a crash
// at any moment leaves the file whole or absent, and removed once the
// board has the game or will never take it. A later start of the window
// posts what is kept for its board.

#include <cstdint>
#include <string>
#include <vector>

#include "program/board_client/api.h"

namespace tovlak::board_client {

struct KeptGame {
    std::string file;       // where it is kept; empty until kept
    std::string board_url;  // the board it was played for
    Ticket ticket;
    std::string replay;     // the recording's text
};

// The folder: data_folder/board-games/.
std::string kept_games_folder(const std::string& data_folder);

// Writes the game into a new file of the folder (created when missing);
// false with the reason when it cannot be kept.
bool keep_game(const std::string& folder, KeptGame& game, std::string& error);
// The games kept for one board, oldest first; files that cannot be read as
// kept games are left alone.
std::vector<KeptGame> kept_games_for(const std::string& folder, const std::string& board_url);
void forget_game(const KeptGame& game);

// True when the ticket's expiry, in the board's own words, lies more than a
// day behind now: a game that old is dropped even if its board never
// answers again. (A day's margin: the two clocks need not agree.)
bool long_expired(const std::string& expires, int64_t now_seconds);

}  // namespace tovlak::board_client
