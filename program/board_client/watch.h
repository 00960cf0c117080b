#pragma once
// Fetching a board entry's recording, to play it in the window.

#include <string>

namespace tovlak::board {

// The recording of entry `id` on the board at `url`; false with a reason
// the player can read when there is none to have.
// ca_file: as HttpRequest's.
bool download_recording(const std::string& url, const std::string& id, std::string& recording, std::string& error,
                        const std::string& ca_file = "");

}  // namespace tovlak::board
