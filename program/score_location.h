#pragma once
// Where the score file lives. A copy run from a folder that already holds
// a TOVLAK.SCR (a DOS copy's file dropped beside the program) keeps its
// scores beside the program; any other copy, an installed one whatever its
// prefix or one run from its build tree, keeps them in the player's data
// folder, so that the built and the installed game share one table and
// cleaning a build loses nothing. --scores overrides both.

#include <string>

#include "program/options.h"

// The file the build writes beside the program and install does not copy:
// it marks a build tree, whose own TOVLAK.SCR (from older builds) is not a
// DOS copy's.
constexpr const char* build_tree_marker = "tovlak-build-tree";

// The directory of the running executable (from /proc/self/exe, so neither
// a bare name on PATH nor a symlink misleads it), with a trailing slash;
// empty when it cannot be found.
std::string executable_directory();
// $XDG_DATA_HOME/tovlak/, or $HOME/.local/share/tovlak/ when XDG_DATA_HOME
// is unset, empty or relative; empty when neither gives an absolute path.
std::string user_score_directory(const char* xdg_data_home, const char* home);
// The program's directory when it holds a TOVLAK.SCR and is no build
// tree; otherwise the user directory, created when missing. Both with a
// trailing slash; empty when there is no user directory.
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

// Points the score path at --scores or at the chosen directory; with no
// directory (no home folder) says so, and the score path stays empty: the
// table is kept in memory.
void configure_score_location(const Options& options);
