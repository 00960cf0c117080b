#pragma once
// Where a screenshot goes: the user's pictures folder ($XDG_PICTURES_DIR,
// else ~/Pictures when it exists, else the data directory), under a name
// made of the local time.

#include <ctime>
#include <string>

namespace tovlak {

std::string pictures_directory();
// dir/tovlak-YYYYMMDD-HHMMSS.png, with -2, -3, ... added if that is taken.
std::string screenshot_path(const std::string& dir, std::time_t when);

}  // namespace tovlak
