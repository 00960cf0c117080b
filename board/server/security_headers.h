#pragma once
// The headers that keep what the board serves from being framed by another
// site, read as another type than it is, or told to other sites by the
// Referer of its links, and that let nothing but the site's own code run.

#include <string>
#include <string_view>

#include "board/server/http_types.h"

namespace board {

// The policy of answers that run nothing: the API's, errors, recordings.
extern const char* const inert_policy;

// Each answer gets the headers it lacks: an answer that sets no policy of
// its own gets inert_policy.
void add_security_headers(Response& response);

// The policy of the game's page and its files: scripts, the WebAssembly
// module, styles, pictures, the manifest and the service worker of the site
// only, and the inline style and script blocks of this HTML page (none for
// other files) by their hashes.
std::string site_policy(std::string_view html);

}  // namespace board
