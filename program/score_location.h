#pragma once
// Where the score file lives: beside the program when its directory can be
// written, otherwise in the player's data directory; --scores overrides both.

#include <string>

#include "program/options.h"

// The directory of the running executable (from /proc/self/exe, so neither
// a bare name on PATH nor a symlink misleads it), with a trailing slash;
// empty when it cannot be found.
std::string executable_directory();
// $XDG_DATA_HOME/tovlak/, or $HOME/.local/share/tovlak/ when XDG_DATA_HOME
// is unset, empty or relative; empty when neither gives an absolute path.
std::string user_score_directory(const char* xdg_data_home, const char* home);
// The program's directory if a file can be created in it; otherwise the
// user directory, created when missing. Both with a trailing slash.
std::string choose_score_directory(const std::string& program_directory, const char* xdg_data_home,
                                   const char* home);

// The directory the score file lives in, with its trailing slash; empty for
// the current directory. Set once from the command line and the program's
// own location.
void set_score_directory(const char* directory);
// Overrides the whole path (--scores).
void set_score_file_override(const char* path);
// Rebuilds score_path from the directory or the override.
void build_score_path();

// Points the score path at --scores or at the chosen directory.
void configure_score_location(const Options& options);
