#pragma once
// What the window remembers between runs: fullscreen, the volume, the board
// played for and the player's name there, kept as a few "key = value" lines
// in $XDG_CONFIG_HOME/tovlak/tovlak.conf. A line the program cannot use is
// reported and changes nothing; a missing or unreadable file gives the
// defaults.

#include <string>
#include <string_view>
#include <vector>

#include "board_protocol/details.h"

namespace tovlak {

struct WindowConfig {
    bool fullscreen = false;
    int volume = 50;  // 0 to 100
    // The file's other lines (the player's key bindings, comments), written
    // back as they were when the settings are saved.
    std::string kept_lines;
    std::string board{};       // the board played for, when there is one
    // The player's details there, each under the setting its row of
    // board_protocol::detail_table names ("board_name" for the name).
    board_protocol::PlayerDetails board_details{};
    std::string board_ca_file{};  // the authorities of its certificate, when private
    // Why the file must be left as it is (it could not be read whole): the
    // settings of this run are then not saved. Empty when it may be saved.
    std::string left_alone{};
    bool operator==(const WindowConfig&) const = default;
};

// Applies the lines of text to config, leaving what they do not set. Each
// line it cannot use (a value it does not understand, a name that is no
// setting) adds one line to problems, in the form the key bindings use;
// key_* lines are the key bindings' to judge.
void parse_window_config(std::string_view text, WindowConfig& config, std::vector<std::string>* problems = nullptr);
std::string format_window_config(const WindowConfig& config);

// $XDG_CONFIG_HOME/tovlak/tovlak.conf, else ~/.config/tovlak/tovlak.conf
// (the home folder as home_folder finds it); empty when there is neither.
std::string window_config_path();
// The most of the file that is read: far more than the settings need.
constexpr size_t window_config_limit = 16 * 1024;
// Defaults for what the file does not set. A file that is there but is no
// regular file, cannot be read or is longer than the limit is said once on
// stderr and left alone (see left_alone). The problems of its lines go to
// problems.
WindowConfig load_window_config(const std::string& path, std::vector<std::string>* problems = nullptr);
// Saves the settings as save_file does (tovlak.conf.new beside the file,
// or beside a symlink's target, renamed over it); false, with the reason in
// *error, when it could not, with no file left behind. A config whose file
// is left alone is not saved.
bool save_window_config(const std::string& path, const WindowConfig& config, std::string* error = nullptr);

}  // namespace tovlak
