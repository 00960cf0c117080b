#pragma once
// Where the score file lives. A copy run from its build tree, or from a
// folder that already holds a TOVLAK.SCR (a DOS copy's file dropped beside
// the program), keeps its scores beside the program; any other copy, an
// installed one whatever its prefix, keeps them in the player's data
// folder. --scores overrides both.

#include <string>

#include "program/options.h"

// The file the build writes beside the program and install does not copy:
// it marks a build tree.
constexpr const char* build_tree_marker = "tovlak-build-tree";

// The directory of the running executable (from /proc/self/exe, so neither
// a bare name on PATH nor a symlink misleads it), with a trailing slash;
// empty when it cannot be found.
std::string executable_directory();
// $XDG_DATA_HOME/tovlak/, or $HOME/.local/share/tovlak/ when XDG_DATA_HOME
// is unset, empty or relative; empty when neither gives an absolute path.
std::string user_score_directory(const char* xdg_data_home, const char* home);
// The program's directory when it is a build tree or holds a TOVLAK.SCR;
// otherwise the user directory, created when missing (the program's
// directory again when there is no user directory). Both with a trailing
// slash.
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
