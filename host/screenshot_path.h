#pragma once
// Where a screenshot goes: the user's pictures folder ($XDG_PICTURES_DIR
// when set, else the XDG_PICTURES_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs) that desktops
// keep, else ~/Pictures when it exists, else the data directory), under a
// name made of the local time. Relative values are ignored.

#include <ctime>
#include <string>

namespace tovlak {

std::string pictures_directory();
// The folder a user-dirs.dirs file names for name (XDG_PICTURES_DIR, ...),
// $HOME expanded; empty when the file has no absolute one.
std::string user_dirs_entry(const std::string& file, const std::string& name, const std::string& home);
// dir/tovlak-YYYYMMDD-HHMMSS.png, with -2, -3, ... added if that is taken.
std::string screenshot_path(const std::string& dir, std::time_t when);

}  // namespace tovlak
