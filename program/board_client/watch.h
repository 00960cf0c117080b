#pragma once
// Fetching a board entry's recording, to play it in the window.

#include <cstdint>
#include <optional>
#include <string>

#include "board_protocol/lines.h"

namespace tovlak::board_client {

// The recording of entry `id` on the board at `url`; false with a reason
// the player can read when there is none to have.
// ca_file: as HttpRequest's.
bool download_recording(const std::string& url, const std::string& id, std::string& recording, std::string& error,
                        const std::string& ca_file = "");

// Whose game an entry is and where it stands, as the board tells it
// (GET /api/games/ID).
using WatchedEntry = board_protocol::EntryFigures;
bool parse_watched_entry(const std::string& body, WatchedEntry& entry);
// False when the board tells nothing of the entry (a board without the
// address, or one that does not answer in a few seconds).
bool fetch_watched_entry(const std::string& url, const std::string& id, WatchedEntry& entry);
// "Shown's game: 12,345, rank 3 of 120 on the daily board of 2027-01-03"
std::string watched_entry_line(const WatchedEntry& entry);

}  // namespace tovlak::board_client
