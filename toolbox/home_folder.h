#pragma once
// The player's home folder, for the files kept there (scores, settings).

#include <string>

namespace tovlak {

// $HOME when it is an absolute path; otherwise (unset, empty or relative,
// which would depend on the current folder) the home folder the password
// database gives this user; empty when neither is an absolute path.
std::string home_folder();

}  // namespace tovlak
