#pragma once
// The web build served as static files: a path is decoded and taken only
// when it names a regular file that lies, links resolved, inside the
// folder and has no part whose name begins with a dot; anything that climbs
// out of it is not found. Each file carries the site's security policy.

#include <optional>
#include <string>

#include "board/server/http_types.h"

namespace board {

class WebFolder {
public:
    // Throws std::runtime_error when dir is not a folder.
    explicit WebFolder(const std::string& dir);
    // The file for a request's (percent-encoded) path; "/" and folders give
    // their index.html.
    Response serve(const std::string& path) const;

private:
    std::string root_;  // the folder's real path
};

// "/a%20b" as "/a b"; nullopt for a broken escape or a NUL.
std::optional<std::string> percent_decode_path(const std::string& path);

}  // namespace board
